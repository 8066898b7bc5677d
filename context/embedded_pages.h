// The local pages compiled into the program, brotli-compressed, found by a perfect hash.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace context {

struct PerfectHashEntry {
  std::string_view key;
  // A page: one brotli stream. A page's policy hashes: the hashes, newline-separated.
  std::span<const uint8_t> value;
};

struct PerfectHashMap {
  std::span<const std::pair<uint32_t, uint32_t>> displacements;
  std::span<const PerfectHashEntry> entries;
  uint64_t hash_key = 0;

  // The slot holding exactly this key, or none.
  std::optional<size_t> find(std::string_view key) const;
};

class EmbeddedPages {
 public:
  EmbeddedPages(PerfectHashMap pages, PerfectHashMap page_policy_hashes,
                std::span<const std::string_view> global_policy_hashes);

  void prepare() const {}
  // The page decompressed into a new buffer, or none (absent, or a damaged stream).
  std::optional<std::vector<uint8_t>> lookup(std::string_view path) const;
  // (path, stored compressed bytes) in slot order.
  std::vector<std::pair<std::string_view, std::span<const uint8_t>>> list() const;
  std::vector<std::string_view> policy_hashes(std::string_view path) const;

 private:
  PerfectHashMap pages_;
  PerfectHashMap page_policy_hashes_;
  std::span<const std::string_view> global_policy_hashes_;
};

// The pages the build compiled in.
EmbeddedPages compiled_pages();

// A served local page: the key it was found under and its bytes.
struct LocalPage {
  std::string key;
  std::vector<uint8_t> bytes;
};

// How the local page scheme maps an address path to a page, with its fallbacks
// (name, name + ".html", name + "/index.html", "/index.html").
std::optional<LocalPage> resolve_local_page(const EmbeddedPages& pages, std::string_view url_path);

}  // namespace context
