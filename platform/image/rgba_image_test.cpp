/*
 * Checks that make_pixbuf keeps a well-formed image's size, alpha and bytes, that it rejects
 * mis-sized images with exact messages, and that argb32_network_order moves alpha to the front of
 * each pixel.
 */
#include "platform/image/rgba_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(MakePixbuf, KeepsThePixelsOfAWellFormedImage) {
  // Two pixels in one row give width 2, height 1 and eight bytes, so the rowstride is 8.
  RgbaImage image{{0x11, 0x22, 0x33, 0x44, 0xa1, 0xb2, 0xc3, 0xd4}, 2, 1};
  auto pixbuf = make_pixbuf(image);
  ASSERT_TRUE(pixbuf.ok()) << pixbuf.error();
  GdkPixbuf* made = pixbuf->get();
  EXPECT_EQ(gdk_pixbuf_get_width(made), 2);
  EXPECT_EQ(gdk_pixbuf_get_height(made), 1);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(made));
  const guint8* pixels = gdk_pixbuf_read_pixels(made);
  const gsize length = gdk_pixbuf_get_byte_length(made);
  // Equal lengths show that the pixbuf adds no row padding, so the bytes can be compared one for
  // one.
  ASSERT_EQ(length, image.rgba.size());
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + length), image.rgba);
}

TEST(MakePixbuf, RefusesImagesWhoseBytesDoNotFitTheirSize) {
  // Only the count of bytes matters here, not their values.
  const struct {
    const char* name;
    size_t bytes;
    uint32_t width, height;
    // This is the whole expected message, where the needed bytes are width*height*4. In "too
    // wide", 4097x1 needs 16388 bytes and gets exactly that, so only the side limit rejects it.
    const char* error;
  } cases[] = {
      {"empty", 0, 0, 0, "invalid icon image: 0x0 RGBA needs 0 bytes, got 0"},
      {"no height", 4, 1, 0, "invalid icon image: 1x0 RGBA needs 0 bytes, got 4"},
      {"a byte short", 3, 1, 1, "invalid icon image: 1x1 RGBA needs 4 bytes, got 3"},
      {"a pixel over", 8, 1, 1, "invalid icon image: 1x1 RGBA needs 4 bytes, got 8"},
      {"too wide", 4097 * 4, 4097, 1,
       "invalid icon image: 4097x1 RGBA needs 16388 bytes, got 16388"},
  };
  for (const auto& c : cases) {
    auto pixbuf = make_pixbuf(RgbaImage{std::vector<uint8_t>(c.bytes, 0x7f), c.width, c.height});
    ASSERT_FALSE(pixbuf.ok()) << c.name;
    EXPECT_EQ(pixbuf.error(), c.error) << c.name;
  }
}

TEST(Argb32NetworkOrder, PutsAlphaFirstInEachPixel) {
  // Two pixels, each byte different, so any other order shows.
  RgbaImage image{{0x11, 0x22, 0x33, 0x44, 0xa1, 0xb2, 0xc3, 0xd4}, 2, 1};
  EXPECT_EQ(argb32_network_order(image),
            (std::vector<uint8_t>{0x44, 0x11, 0x22, 0x33, 0xd4, 0xa1, 0xb2, 0xc3}));
  // A default image has no bytes, so the loop never runs and the result is empty.
  EXPECT_TRUE(argb32_network_order(RgbaImage{}).empty());
}

}  // namespace
}  // namespace platform
