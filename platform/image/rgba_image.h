// The RGBA image (context::RgbaImage) in the forms the toolkit and the tray protocol take.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "context/rgba_image.h"
#include "platform/runtime/gobject_ptr.h"

namespace platform {

using context::RgbaImage;

// A pixbuf with a copy of the pixels. Fails for an empty image, one over 4096 pixels a side,
// or bytes that do not fill width x height exactly.
base::Result<GObjectPtr<GdkPixbuf>> make_pixbuf(const RgbaImage& image);

// The pixels as ARGB32 in network order: each pixel's bytes A, R, G, B.
std::vector<uint8_t> argb32_network_order(const RgbaImage& image);

}  // namespace platform
