// Building the application context on a thread of its own with a large stack.
#pragma once

#include <cstddef>

#include "base/result.h"
#include "context/app_context.h"
#include "context/embedded_pages.h"

namespace shell {

// A fixed stack of its own keeps the build independent of the main thread's limit (ulimit -s or
// a launcher's setting); the start-up's error text names the size.
inline constexpr size_t kContextThreadStackSize = size_t{8} << 20;

// Runs build_app_context(pages) on a thread named after its job with an 8 MiB stack and joins
// it. Fails with "unable to create thread with 8MiB stack: {}" or "failed to join thread: {}".
base::Result<context::AppContext> build_app_context_on_thread(context::EmbeddedPages pages);

}  // namespace shell
