/*
 * Runs one job on a new POSIX thread with a given name and stack size, then joins it. The name and
 * job reach the thread in a heap ThreadStart owned by run_job_on_thread. ThreadAttributes destroys
 * the attribute object only if its init succeeded. Each failing pthread call becomes a
 * ThreadFailure holding the step and the system's error text.
 */
#include "platform/runtime/thread.h"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace platform {

namespace {

struct ThreadStart {
  std::string name;
  std::function<void()> job;
};

void* thread_main(void* arg) {
  auto* start = static_cast<ThreadStart*>(arg);
  // The thread names itself before it runs the job, so the job already sees its name.
  pthread_setname_np(pthread_self(), start->name.c_str());
  start->job();
  return nullptr;
}

std::string error_text(int error) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

class ThreadAttributes {
 public:
  ThreadAttributes() : init_error_(pthread_attr_init(&attr_)) {}
  ~ThreadAttributes() {
    if (init_error_ == 0) pthread_attr_destroy(&attr_);
  }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;
  int init_error() const { return init_error_; }
  pthread_attr_t* get() { return &attr_; }

 private:
  pthread_attr_t attr_{};
  int init_error_;
};

}  // namespace

base::Result<void, ThreadFailure> run_job_on_thread(std::string_view name, size_t stack_bytes,
                                                    std::function<void()> job) {
  auto start = std::make_unique<ThreadStart>();
  // Thread names hold 15 bytes plus the terminator, and pthread_setname_np rejects longer ones, so
  // the name is cut here.
  start->name = std::string(name.substr(0, 15));
  start->job = std::move(job);

  ThreadAttributes attributes;
  int error = attributes.init_error();
  if (error == 0) error = pthread_attr_setstacksize(attributes.get(), stack_bytes);
  pthread_t thread{};
  // Each step runs only if the one before it succeeded, so the first error number is the one that
  // gets reported.
  if (error == 0) error = pthread_create(&thread, attributes.get(), thread_main, start.get());
  if (error != 0) {
    return base::fail_with(ThreadFailure{ThreadFailure::Step::Start, error_text(error)});
  }
  error = pthread_join(thread, nullptr);
  if (error != 0) {
    // The thread still uses start: keep it alive rather than free it under the thread.
    (void)start.release();
    return base::fail_with(ThreadFailure{ThreadFailure::Step::Join, error_text(error)});
  }
  return {};
}

}  // namespace platform
