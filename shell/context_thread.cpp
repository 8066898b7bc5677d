#include "shell/context_thread.h"

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace shell {

namespace {

// Thread names are limited to 15 bytes on Linux.
constexpr char kThreadName[] = "app-context";

void* run_job(void* arg) {
  pthread_setname_np(pthread_self(), kThreadName);
  (*static_cast<std::function<void()>*>(arg))();
  return nullptr;
}

class ThreadAttr {
 public:
  ThreadAttr() : ok_(pthread_attr_init(&attr_) == 0) {}
  ~ThreadAttr() {
    if (ok_) pthread_attr_destroy(&attr_);
  }
  ThreadAttr(const ThreadAttr&) = delete;
  ThreadAttr& operator=(const ThreadAttr&) = delete;
  bool ok() const { return ok_; }
  pthread_attr_t* get() { return &attr_; }

 private:
  pthread_attr_t attr_{};
  bool ok_;
};

base::Failure<std::string> spawn_error(int code) {
  return base::fail("unable to create thread with 8MiB stack: " + std::string(std::strerror(code)));
}

}  // namespace

base::Status run_on_context_thread(std::function<void()> job) {
  ThreadAttr attr;
  if (!attr.ok()) return spawn_error(ENOMEM);
  if (int rc = pthread_attr_setstacksize(attr.get(), kContextThreadStackSize); rc != 0) {
    return spawn_error(rc);
  }
  pthread_t thread{};
  if (int rc = pthread_create(&thread, attr.get(), run_job, &job); rc != 0) return spawn_error(rc);
  if (int rc = pthread_join(thread, nullptr); rc != 0) {
    return base::fail("failed to join thread: " + std::string(std::strerror(rc)));
  }
  return {};
}

base::Result<context::AppContext> build_app_context_on_thread(context::EmbeddedPages pages) {
  std::optional<context::AppContext> built;
  auto ran = run_on_context_thread([&built, pages = std::move(pages)]() mutable {
    built.emplace(context::build_app_context(std::move(pages)));
  });
  if (!ran.ok()) return base::fail(ran.error());
  return std::move(*built);
}

}  // namespace shell
