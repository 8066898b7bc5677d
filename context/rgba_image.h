// An image as 8-bit RGBA: four bytes a pixel, rows from the top, no padding.
#pragma once

#include <cstdint>
#include <vector>

namespace context {

struct RgbaImage {
  std::vector<uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;
};

}  // namespace context
