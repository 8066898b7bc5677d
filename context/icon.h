// The application's icon, compiled in from pages/icon.png.
#pragma once

#include <cstdint>
#include <span>

namespace context {

inline constexpr uint32_t kDefaultIconSize = 32;  // pixels, square

// 32 x 32 8-bit RGBA, rows from the top (4,096 bytes of read-only data).
std::span<const uint8_t> default_icon_rgba();

// The same image as the PNG file it was made from; the status icon decodes it at start.
std::span<const uint8_t> status_icon_png();

}  // namespace context
