/*
 * Serves the pages compiled into the program. A PerfectHashMap names one candidate slot for a key
 * and confirms it by comparing the stored key; lookup then decompresses that slot's brotli bytes
 * into a new buffer. resolve_local_page turns an address path into a key and tries fallbacks until
 * lookup succeeds. Policy hashes come from a second map of the same shape, with the global hashes
 * placed ahead of each page's own. Nothing is cached, so every lookup decodes the stream again.
 */
#include "context/embedded_pages.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

#include "base/utf8.h"
#include "context/perfect_hash.h"
#include "url/url.h"

namespace context {
namespace {

// The size of both the input chunk and the output chunk passed to the decoder on each step.
constexpr size_t kWorkingBufferSize = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// Decompresses one whole brotli stream; none when it is damaged, truncated or followed by
// further bytes.
std::optional<std::vector<uint8_t>> decompress(std::span<const uint8_t> stored) {
  // The deleter frees the decoder on every return, including the failure returns inside the loop.
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::vector<uint8_t> out;
  out.reserve(stored.size());
  std::array<uint8_t, kWorkingBufferSize> in_buffer;
  std::array<uint8_t, kWorkingBufferSize> out_buffer;
  size_t consumed = 0;
  size_t available_in = 0;
  const uint8_t* next_in = in_buffer.data();
  while (true) {
    // Input is refilled only after the decoder has taken all of the previous chunk, so a
    // 10000-byte stream arrives as 4096, 4096 and 1808 bytes.
    if (available_in == 0 && consumed < stored.size()) {
      const size_t chunk = std::min(kWorkingBufferSize, stored.size() - consumed);
      std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(consumed), chunk, in_buffer.begin());
      consumed += chunk;
      available_in = chunk;
      next_in = in_buffer.data();
    }
    size_t available_out = out_buffer.size();
    uint8_t* next_out = out_buffer.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Whatever the decoder wrote in this step is kept before the result is checked; on a failure
    // it is discarded along with out.
    out.insert(out.end(), out_buffer.data(), next_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // A complete stream with bytes left over counts as damaged: one extra byte after a valid
        // stream leaves available_in at 1, so the result is none.
        if (available_in != 0 || consumed != stored.size()) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // An empty stored span ends here on the first step, because nothing was fed and consumed
        // already equals the size of zero.
        if (consumed == stored.size()) return std::nullopt;  // truncated
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace

std::optional<size_t> PerfectHashMap::find(std::string_view key) const {
  const size_t slot = perfect_hash_slot(key, hash_key, displacements, entries.size());
  // The hash names a slot for any key, so the stored key must be compared to reject keys that were
  // never in the table.
  if (slot >= entries.size() || entries[slot].key != key) return std::nullopt;
  return slot;
}

EmbeddedPages::EmbeddedPages(PerfectHashMap pages, PerfectHashMap page_policy_hashes,
                             std::span<const std::string_view> global_policy_hashes)
    : pages_(pages),
      page_policy_hashes_(page_policy_hashes),
      global_policy_hashes_(global_policy_hashes) {}

std::optional<std::vector<uint8_t>> EmbeddedPages::lookup(std::string_view path) const {
  const auto slot = pages_.find(path);
  if (!slot) return std::nullopt;
  return decompress(pages_.entries[*slot].value);
}

std::vector<std::pair<std::string_view, std::span<const uint8_t>>> EmbeddedPages::list() const {
  std::vector<std::pair<std::string_view, std::span<const uint8_t>>> pages;
  pages.reserve(pages_.entries.size());
  for (const PerfectHashEntry& entry : pages_.entries) pages.emplace_back(entry.key, entry.value);
  return pages;
}

std::vector<std::string_view> EmbeddedPages::policy_hashes(std::string_view path) const {
  // Global hashes come first, then the page's own; a path missing from the per-page table gets
  // only the global ones.
  std::vector<std::string_view> hashes(global_policy_hashes_.begin(), global_policy_hashes_.end());
  // The per-page table keeps its hashes as one text per entry, newline-separated.
  if (const auto slot = page_policy_hashes_.find(path)) {
    const auto& value = page_policy_hashes_.entries[*slot].value;
    std::string_view text(reinterpret_cast<const char*>(value.data()), value.size());
    // Splitting "a\nb\n" gives "a" and "b" with no empty last entry, but "a\n\nb" keeps an empty
    // entry in the middle; the views point into the table's bytes.
    while (!text.empty()) {
      const size_t end = text.find('\n');
      hashes.push_back(text.substr(0, end));
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  }
  return hashes;
}

std::optional<LocalPage> resolve_local_page(const EmbeddedPages& pages, std::string_view url_path) {
  const std::string decoded = base::to_valid_utf8(url::percent_decode(url_path));
  std::string_view name = decoded;
  // An empty path means the site root. One leading slash is dropped, and a slash is added only
  // when the rest does not already start with one, so "about.html", "/about.html" and
  // "//about.html" all become "/about.html".
  if (name.empty()) {
    name = "index.html";
  } else if (name.front() == '/') {
    name.remove_prefix(1);
  }
  std::string key;
  if (!name.starts_with('/')) key += '/';
  key += name;
  const size_t base_length = key.size();
  // The exact name is tried before the suffixed ones: for "/about", the bare key finds nothing,
  // then "/about.html" succeeds and is reported as the key.
  for (std::string_view suffix : {"", ".html", "/index.html"}) {
    key.resize(base_length);
    key += suffix;
    if (auto bytes = pages.lookup(key)) return LocalPage{std::move(key), std::move(*bytes)};
  }
  // A path that finds no page, such as "/../about.html", is served the index page instead; the
  // result is none only when the index itself is missing or damaged.
  if (auto bytes = pages.lookup("/index.html")) return LocalPage{"/index.html", std::move(*bytes)};
  return std::nullopt;
}

}  // namespace context
