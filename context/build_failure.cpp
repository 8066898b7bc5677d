#include "context/build_failure.h"

#include <cstdio>
#include <cstdlib>

namespace context {

void fail_build(std::string_view error, const std::source_location& where) {
  std::fprintf(stderr, "failed to build the application context at %s:%u:%u: %.*s\n",
               where.file_name(), static_cast<unsigned>(where.line()),
               static_cast<unsigned>(where.column()), static_cast<int>(error.size()), error.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace context
