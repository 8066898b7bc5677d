// Building the application context on a thread of its own with a large stack.
#pragma once

#include <cstddef>
#include <functional>

#include "base/result.h"
#include "context/app_context.h"
#include "context/embedded_pages.h"

namespace shell {

inline constexpr size_t kContextThreadStackSize = size_t{8} << 20;

// Runs job on a thread named "app-context" with an 8 MiB stack and waits for it. Fails with
// "unable to create thread with 8MiB stack: {}" or "failed to join thread: {}".
base::Status run_on_context_thread(std::function<void()> job);

// build_app_context(pages) on that thread.
base::Result<context::AppContext> build_app_context_on_thread(context::EmbeddedPages pages);

}  // namespace shell
