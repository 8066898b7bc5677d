// The built-in "app" facility: the identity queries of the page.
#pragma once

#include <memory>

#include "platform/runtime/app.h"

namespace platform {

// name, version, identifier and platform_version (the WebKitGTK version).
std::unique_ptr<Facility> make_app_facility();

}  // namespace platform
