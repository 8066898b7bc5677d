// Looking up a page whose stored brotli stream is damaged gives the page or none, never a
// crash, and agrees with decoding the whole stream in one go. The first input byte picks
// the stream: even, the rest of the input is the stream; odd, the rest is a list of
// (offset, xor) edits to the compressed about page, an xor of 0 cutting the stream there.
#include <brotli/decode.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "context/embedded_pages.h"

namespace {

constexpr std::string_view kKey = "/page";

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// The whole stream handed to the decoder at once, output taken as it comes; trailing bytes
// after the last meta-block make the stream invalid.
std::optional<std::vector<uint8_t>> decode_at_once(std::span<const uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) std::abort();
  std::vector<uint8_t> out;
  size_t available_in = stream.size();
  const uint8_t* next_in = stream.data();
  while (true) {
    size_t available_out = 0;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
    while (BrotliDecoderHasMoreOutput(decoder.get())) {
      size_t taken = 0;
      const uint8_t* bytes = BrotliDecoderTakeOutput(decoder.get(), &taken);
      out.insert(out.end(), bytes, bytes + taken);
    }
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return std::nullopt;
      return out;
    }
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

std::span<const uint8_t> stored_about_page() {
  for (const auto& [key, stored] : context::compiled_pages().list()) {
    if (key == "/about.html") return stored;
  }
  std::abort();
}

std::vector<uint8_t> damaged_about_page(std::span<const uint8_t> edits) {
  static const std::span<const uint8_t> pristine = stored_about_page();
  std::vector<uint8_t> stream(pristine.begin(), pristine.end());
  for (size_t i = 0; i + 3 <= edits.size() && !stream.empty(); i += 3) {
    const size_t offset = (size_t(edits[i]) | size_t(edits[i + 1]) << 8) % stream.size();
    const uint8_t flip = edits[i + 2];
    if (flip == 0) {
      stream.resize(offset);
    } else {
      stream[offset] ^= flip;
    }
  }
  return stream;
}

[[noreturn]] void report(std::string_view what) {
  std::fprintf(stderr, "%.*s\n", int(what.size()), what.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto rest = std::span(data + 1, size - 1);
  const std::vector<uint8_t> stream =
      data[0] % 2 == 0 ? std::vector<uint8_t>(rest.begin(), rest.end()) : damaged_about_page(rest);

  const context::PerfectHashEntry entry{kKey, stream};
  const std::pair<uint32_t, uint32_t> displacement{0, 0};
  const context::PerfectHashMap map{std::span(&displacement, 1), std::span(&entry, 1), 0};
  const context::EmbeddedPages pages(map, {}, {});

  if (pages.lookup("/other")) report("a key that is not in the table was found");
  if (pages.lookup(kKey) != decode_at_once(stream)) {
    report("lookup differs from decoding the whole stream at once");
  }
  return 0;
}
