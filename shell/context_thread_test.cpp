/*
 * Checks, from inside the job and through pthreads, that it ran on a thread other than the
 * caller's, that its stack size equals kContextThreadStackSize, and that the thread is named
 * app-context.
 */
#include "shell/context_thread.h"

#include <pthread.h>

#include <string>

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(ContextThread, RunsTheJobOnANamedThreadWithAnEightMebibyteStack) {
  const pthread_t caller = pthread_self();
  bool ran = false, other_thread = false;
  size_t stack_size = 0;
  // 16 bytes hold the 15-byte Linux name limit plus the terminator.
  char name[16] = {};
  auto status = run_on_context_thread([&] {
    ran = true;
    other_thread = !pthread_equal(pthread_self(), caller);
    pthread_attr_t attr;
    // If the attributes cannot be read, stack_size stays 0 and the equality check fails.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &stack_size);
      pthread_attr_destroy(&attr);
    }
    pthread_getname_np(pthread_self(), name, sizeof name);
  });
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(stack_size, kContextThreadStackSize);
  EXPECT_EQ(std::string(name), "app-context");
}

}  // namespace
}  // namespace shell
