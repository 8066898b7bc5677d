#include "shell/status_icon.h"

#include <gtest/gtest.h>

#include <vector>

#include "context/icon.h"
#include "platform/image/png.h"

namespace {

// The status icon is decoded at start from the compiled-in PNG; it must give the very pixels
// the rest of the app uses as its icon.
TEST(StatusIconImage, DecodesToTheDefaultIconPixels) {
  auto image = platform::decode_png_rgba(context::status_icon_png());
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->width, 32u);
  EXPECT_EQ(image->height, 32u);
  auto icon = context::default_icon_rgba();
  EXPECT_EQ(image->rgba, std::vector<uint8_t>(icon.begin(), icon.end()));
}

}  // namespace
