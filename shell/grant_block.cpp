#include "shell/grant_block.h"

#include <vector>

#include "base/fatal.h"

namespace shell {

std::span<const context::CommandGrant> grant_block() {
  static const std::vector<context::CommandGrant> block = [] {
    auto built = context::build_grant_block();
    if (!built.ok()) {
      // Only compiled-in pattern texts go in, so this is a build fault, not a user's problem.
      base::fatal("failed to build the command grants: " + built.error());
    }
    return std::move(built).value();
  }();
  return block;
}

}  // namespace shell
