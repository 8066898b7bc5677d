#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "context/rgba_image.h"

namespace platform {

// Decodes a PNG to 8-bit RGBA.
base::Result<context::RgbaImage> decode_png_rgba(std::span<const uint8_t> png);

}  // namespace platform
