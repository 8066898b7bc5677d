#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "platform/tray/tray.h"

namespace platform {

// Decodes a PNG to 8-bit RGBA.
base::Result<RgbaImage> decode_png_rgba(std::span<const uint8_t> png);

}  // namespace platform
