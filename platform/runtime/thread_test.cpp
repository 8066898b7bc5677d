/*
 * Tests that run_on_thread names the thread, gives it at least the asked stack and moves a
 * move-only result back, and that a rejected stack size fails at the start step with the system's
 * text without running the job.
 */
#include "platform/runtime/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <memory>
#include <string>

namespace platform {
namespace {

TEST(RunOnThread, RunsWithNameAndStackAndMovesTheResultBack) {
  constexpr size_t kStack = size_t{8} << 20;
  std::string seen_name;
  size_t seen_stack = 0;
  auto result = run_on_thread("creating the application context", kStack, [&] {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    seen_name = name;
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &seen_stack);
    pthread_attr_destroy(&attr);
    return std::make_unique<int>(42);  // move-only results come back too
  });
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(**result, 42);
  EXPECT_EQ(seen_name, "creating the ap");  // cut to the system's 15 bytes
  EXPECT_GE(seen_stack, kStack);
}

TEST(RunOnThread, StartFailureCarriesTheSystemText) {
  bool ran = false;
  // A one-byte stack is below PTHREAD_STACK_MIN, so pthread_attr_setstacksize returns EINVAL,
  // whose text is "Invalid argument".
  auto status = run_job_on_thread("tiny", 1, [&] { ran = true; });
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().step, ThreadFailure::Step::Start);
  EXPECT_EQ(status.error().system_error, "Invalid argument");
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace platform
