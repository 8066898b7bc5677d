// Any bytes either fail to decode as a value or give an RGBA image within the icon limits
// whose buffer holds exactly width x height pixels.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "platform/image/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto image = platform::decode_png_rgba(std::span(data, size));
  if (!image.ok()) {
    if (!image.error().starts_with("PNG decode error: ")) std::abort();
    return 0;
  }
  const uint64_t pixels = uint64_t(image->width) * image->height;
  if (image->width == 0 || image->height == 0 || image->width > 4096 || image->height > 4096 ||
      image->rgba.size() != pixels * 4) {
    std::fprintf(stderr, "decoded %ux%u into %zu bytes\n", image->width, image->height,
                 image->rgba.size());
    std::abort();
  }
  return 0;
}
