/*
 * Runs the context build on a dedicated, named thread with the fixed stack size and joins it. A
 * failure of the thread runner becomes one of two texts, depending on whether starting or joining
 * the thread failed.
 */
#include "shell/context_thread.h"

#include <string>
#include <utility>

#include "platform/runtime/thread.h"

namespace shell {

namespace {

// Thread names are limited to 15 bytes on Linux.
constexpr std::string_view kThreadName = "app-context";

}  // namespace

base::Result<context::AppContext> build_app_context_on_thread(context::EmbeddedPages pages) {
  // The pages are moved into the mutable closure so the build can take them by value once more.
  auto built = platform::run_on_thread(kThreadName, kContextThreadStackSize,
                                       [pages = std::move(pages)]() mutable {
                                         return context::build_app_context(std::move(pages));
                                       });
  if (built.ok()) return std::move(built).value();
  const auto& failure = built.error();
  // Any step other than Start is reported as a join failure.
  if (failure.step == platform::ThreadFailure::Step::Start) {
    return base::fail("unable to create thread with 8MiB stack: " + failure.system_error);
  }
  return base::fail("failed to join thread: " + failure.system_error);
}

}  // namespace shell
