/*
 * Checks an RgbaImage of tightly packed 8-bit RGBA pixels (four bytes each) and wraps a copy of
 * its bytes in a GdkPixbuf, or reorders those bytes into ARGB32 network order; the two functions
 * share no state and may be called in any order.
 */
#include "platform/image/rgba_image.h"

#include <string>

namespace platform {

namespace {
// This is the largest width or height make_pixbuf accepts, so a 4097-pixel side fails even when
// its byte count matches.
constexpr uint32_t kMaxSide = 4096;
}

base::Result<GObjectPtr<GdkPixbuf>> make_pixbuf(const RgbaImage& image) {
  // Width is widened to size_t before multiplying. The product is computed ahead of every check so
  // the message can report it, e.g. 1x0 needs 0 bytes.
  size_t expected = size_t{image.width} * image.height * 4;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide ||
      image.rgba.size() != expected) {
    return base::fail("invalid icon image: " + std::to_string(image.width) + "x" +
                      std::to_string(image.height) + " RGBA needs " + std::to_string(expected) +
                      " bytes, got " + std::to_string(image.rgba.size()));
  }
  // The pixbuf takes its own reference to these copied bytes, so it stays valid after image goes;
  // the local reference drops at scope exit.
  g_autoptr(GBytes) bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  // The rowstride is width*4 because rows carry no padding, which the exact byte-count check
  // guarantees. The int casts fit because both sides are at most 4096.
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  if (pixbuf == nullptr) return base::fail("runtime error: the icon image could not be made");
  return GObjectPtr<GdkPixbuf>::adopt(pixbuf);
}

std::vector<uint8_t> argb32_network_order(const RgbaImage& image) {
  std::vector<uint8_t> out(image.rgba.size());
  // The bound i + 3 < size keeps every read in range. Trailing bytes of a length that is not a
  // multiple of four stay zero in out.
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    // For example, R G B A bytes 11 22 33 44 come out as 44 11 22 33.
    out[i] = image.rgba[i + 3];
    out[i + 1] = image.rgba[i];
    out[i + 2] = image.rgba[i + 1];
    out[i + 3] = image.rgba[i + 2];
  }
  return out;
}

}  // namespace platform
