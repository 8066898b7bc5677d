#include "shell/grant_block.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace shell {

std::span<const context::CommandGrant> grant_block() {
  static const std::vector<context::CommandGrant> block = [] {
    auto built = context::build_grant_block();
    if (!built.ok()) {
      // Only compiled-in pattern texts go in, so this is a build fault, not a user's problem.
      std::fprintf(stderr, "failed to build the command grants: %s\n", built.error().c_str());
      std::abort();
    }
    return std::move(built).value();
  }();
  return block;
}

}  // namespace shell
