/*
 * Ends the process through base::fatal with a message naming the build's file, line and column,
 * then the error.
 */
#include "context/build_failure.h"

#include <string>

#include "base/fatal.h"

namespace context {

void fail_build(std::string_view error, const std::source_location& where) {
  base::fatal("failed to build the application context at " + std::string(where.file_name()) + ":" +
              std::to_string(where.line()) + ":" + std::to_string(where.column()) + ": " +
              std::string(error));
}

}  // namespace context
