// Any address path resolves to one of the compiled pages (the index page is the last
// fallback), with exactly the bytes a direct lookup of that page gives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "context/embedded_pages.h"

namespace {

[[noreturn]] void report(std::string_view what, std::string_view path) {
  std::fprintf(stderr, "%.*s\n path: \"%.*s\"\n", int(what.size()), what.data(), int(path.size()),
               path.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const context::EmbeddedPages pages = context::compiled_pages();
  const std::string_view path(reinterpret_cast<const char*>(data), size);

  const auto page = context::resolve_local_page(pages, path);
  if (!page) report("no page, not even the index page", path);
  bool compiled = false;
  for (const auto& [key, stored] : pages.list()) compiled = compiled || key == page->key;
  if (!compiled) report("resolved to a key that is not a compiled page", path);
  if (pages.lookup(page->key) != page->bytes) report("bytes differ from a direct lookup", path);
  return 0;
}
