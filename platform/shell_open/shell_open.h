// The shell-open facility ("shell"): opens web, mail and phone addresses with the system's
// default application. Its page script is shell_open_api.js, one of the bridge scripts.
#pragma once

#include <memory>

#include "platform/runtime/app.h"

namespace platform {

// "plugin:shell|open" with {path, with}: path must be an openable target and with absent or
// null (a page never chooses the program); replies null once the system took the address.
std::unique_ptr<Facility> make_shell_open_facility();

}  // namespace platform
