/*
 * Checks the compiled pages against their source files and tests exact-key lookup, slot order,
 * policy hashes, damaged streams and the path fallbacks of resolve_local_page. The DamagedPage
 * fixture copies the compiled stored bytes into vectors it owns and builds a second table over
 * them. A test can then corrupt, cut or extend one page and see lookup fail while the other page
 * still decodes.
 */
#include "context/embedded_pages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "context/perfect_hash.h"

namespace context {
namespace {

using namespace std::literals;

std::string source_file(const std::string& relative) {
  // Source files are read relative to VELMORA_SOURCE_DIR, or the current directory when it is
  // unset; a file that cannot be opened yields an empty string.
  const char* root = std::getenv("VELMORA_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class Pages : public testing::Test {
 protected:
  const EmbeddedPages pages = compiled_pages();
};

TEST_F(Pages, LookupGivesThePagesAsWritten) {
  const struct {
    std::string_view key;
    std::string file;
  } cases[] = {{"/index.html", "pages/index.html"}, {"/about.html", "pages/about.html"}};
  for (const auto& c : cases) {
    const std::string expected = source_file(c.file);
    // A missing source file stops the case here with its name, instead of failing later as a
    // content mismatch.
    ASSERT_FALSE(expected.empty()) << c.file;
    const auto page = pages.lookup(c.key);
    ASSERT_TRUE(page.has_value()) << c.key;
    EXPECT_EQ(text(*page), expected) << c.key;
  }
}

TEST_F(Pages, LookupMatchesWholeKeysOnly) {
  // lookup does no normalising: each of these differs from a stored key by case, a slash, a
  // suffix, an embedded NUL or an undecoded escape, and must be absent.
  const std::string_view absent[] = {
      "",
      "/",
      "about.html",
      "/ABOUT.HTML",
      "/about.html/",
      "/about.htm",
      "/about.html\0"sv,
      "//about.html",
      "/index.htm",
      "/about",
      "index.html",
      "/about.html?x",
      "/..//about.html",
      "/about%2Ehtml",
  };
  for (std::string_view path : absent) {
    EXPECT_FALSE(pages.lookup(path).has_value()) << testing::PrintToString(std::string(path));
  }
}

TEST_F(Pages, SlotsListAndPolicyHashes) {
  const auto list = pages.list();
  // Slot order puts the index at 0 and about at 1; DamagedPage relies on this layout when it
  // rebuilds the table.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].first, "/index.html");
  EXPECT_EQ(list[1].first, "/about.html");
  for (const auto& [path, stored] : list) {
    // The stored bytes are the compressed stream, not the page.
    EXPECT_NE(text(*pages.lookup(path)).size(), stored.size());
    // The compiled table has no global or per-page hashes, so every path, listed or not, gets an
    // empty list.
    EXPECT_TRUE(pages.policy_hashes(path).empty());
  }
  EXPECT_TRUE(pages.policy_hashes("/nothing").empty());
}

// A table over bytes the test controls, laid out like the compiled one.
class DamagedPage : public testing::Test {
 protected:
  void SetUp() override {
    const auto slots = compiled.list();
    for (const auto& [path, bytes] : slots) stored.emplace_back(bytes.begin(), bytes.end());
    original = stored[1];
    // The rebuilt table starts with the full about stream, so it decodes exactly as the compiled
    // one does.
    rebuild(stored[1].size());
  }
  void rebuild(size_t about_length) {
    entries[0] = {"/index.html", stored[0]};
    // The about entry views stored[1] directly, so changing its bytes in place changes what lookup
    // decodes without a rebuild; growing the vector can move its storage, which is why the test
    // rebuilds after push_back.
    entries[1] = {"/about.html", std::span<const uint8_t>(stored[1]).first(about_length)};
    pages.emplace(PerfectHashMap{pairs, entries, hash_key()}, PerfectHashMap{{}, {}, hash_key()},
                  std::span<const std::string_view>());
  }
  // A key that puts both paths in the compiled table's slots.
  uint64_t hash_key() const {
    // Tries keys from 0 upward and takes the first one that sends both paths to slots 0 and 1
    // through the single displacement pair, reproducing the compiled layout.
    for (uint64_t key = 0;; ++key)
      if (perfect_hash_slot("/index.html", key, pairs, 2) == 0 &&
          perfect_hash_slot("/about.html", key, pairs, 2) == 1)
        return key;
  }

  const EmbeddedPages compiled = compiled_pages();
  std::vector<std::vector<uint8_t>> stored;
  std::vector<uint8_t> original;
  const std::pair<uint32_t, uint32_t> pairs[1] = {{0, 0}};
  PerfectHashEntry entries[2];
  std::optional<EmbeddedPages> pages;
};

TEST_F(DamagedPage, IsAbsentAndFoundAgainOnceRepaired) {
  const auto good = compiled.lookup("/about.html");
  ASSERT_TRUE(good.has_value());
  ASSERT_EQ(pages->lookup("/about.html"), good);

  // Reserved bits set in the first meta-block header make any decoder stop.
  std::fill(stored[1].begin(), stored[1].end(), 0xff);
  EXPECT_FALSE(pages->lookup("/about.html").has_value());
  EXPECT_TRUE(pages->lookup("/index.html").has_value());

  stored[1] = original;
  EXPECT_EQ(pages->lookup("/about.html"), good);

  // Truncated, and followed by trailing bytes.
  rebuild(original.size() / 2);
  EXPECT_FALSE(pages->lookup("/about.html").has_value());
  rebuild(0);
  EXPECT_FALSE(pages->lookup("/about.html").has_value());
  // A zero byte after the whole stream leaves input unread when the decoder reports success, so
  // the page is refused.
  stored[1].push_back(0);
  rebuild(stored[1].size());
  EXPECT_FALSE(pages->lookup("/about.html").has_value());
}

TEST_F(Pages, LocalPathsResolveWithFallbacks) {
  const struct {
    std::string_view path;
    std::string_view key;
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"about.html", "/about.html"},
      {"/about.html", "/about.html"},
      {"/about", "/about.html"},
      {"/%61bout.html", "/about.html"},
      {"/index.html", "/index.html"},
      {"/nothing/here", "/index.html"},
      {"/ABOUT.HTML", "/index.html"},
      {"//about.html", "/about.html"},
      {"/../about.html", "/index.html"},
      {"/..%2Fabout.html", "/index.html"},
      {"/about.html%00", "/index.html"},
      {"/about%2Ehtml", "/about.html"},
      {"/%ff%fe", "/index.html"},
      {"/%", "/index.html"},
  };
  const std::string about = text(*pages.lookup("/about.html"));
  const std::string index = text(*pages.lookup("/index.html"));
  // Escapes are decoded before lookup, so "/%61bout.html" and "/about%2Ehtml" find about. Dot
  // segments are not resolved, so "/../about.html" finds nothing and falls back to the index, as
  // do a decoded NUL and ill-formed bytes.
  for (const auto& c : cases) {
    const auto page = resolve_local_page(pages, c.path);
    ASSERT_TRUE(page.has_value()) << c.path;
    EXPECT_EQ(page->key, c.key) << c.path;
    // Checks the bytes as well as the key, so a fallback cannot report one page while serving
    // another.
    EXPECT_EQ(text(page->bytes), c.key == "/about.html" ? about : index) << c.path;
  }
  // A 65537-byte path misses under every suffix and still falls back to the index.
  const auto overlong = resolve_local_page(pages, "/" + std::string(1 << 16, 'a'));
  ASSERT_TRUE(overlong.has_value());
  EXPECT_EQ(overlong->key, "/index.html");
}

}  // namespace
}  // namespace context
