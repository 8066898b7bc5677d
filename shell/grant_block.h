// The grant block of the application's capability, against which the shell tests its own
// page commands and the addresses it hands the sign-in token to.
#pragma once

#include <span>

#include "context/grants.h"

namespace shell {

// Built on first use and never changed; safe to read from any thread.
std::span<const context::CommandGrant> grant_block();

}  // namespace shell
