#include "platform/image/png.h"

#include <spng.h>

#include <memory>
#include <string>

namespace platform {

namespace {

// Icons are small; the limits keep a damaged or hostile file from asking for a huge buffer.
constexpr uint32_t kMaxSide = 4096;
constexpr size_t kMaxChunk = 8u << 20;

struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

base::Failure<std::string> png_error(int code) {
  return base::fail(std::string("PNG decode error: ") + spng_strerror(code));
}

}  // namespace

base::Result<context::RgbaImage> decode_png_rgba(std::span<const uint8_t> png) {
  if (png.empty()) return base::fail("PNG decode error: no data");
  Context ctx(spng_ctx_new(0));
  if (!ctx) return base::fail("PNG decode error: out of memory");
  if (int rc = spng_set_image_limits(ctx.get(), kMaxSide, kMaxSide)) return png_error(rc);
  if (int rc = spng_set_chunk_limits(ctx.get(), kMaxChunk, kMaxChunk)) return png_error(rc);
  if (int rc = spng_set_png_buffer(ctx.get(), png.data(), png.size())) return png_error(rc);

  spng_ihdr header{};
  if (int rc = spng_get_ihdr(ctx.get(), &header)) return png_error(rc);
  size_t size = 0;
  if (int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) return png_error(rc);

  context::RgbaImage image;
  image.width = header.width;
  image.height = header.height;
  image.rgba.resize(size);
  // SPNG_DECODE_TRNS turns a tRNS colour key into alpha, as viewers show it.
  if (int rc = spng_decode_image(ctx.get(), image.rgba.data(), image.rgba.size(), SPNG_FMT_RGBA8,
                                 SPNG_DECODE_TRNS)) {
    return png_error(rc);
  }
  return image;
}

}  // namespace platform
