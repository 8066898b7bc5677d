// Running one job on a thread of its own, with a name and a stack size, and joining it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/result.h"

namespace platform {

struct ThreadFailure {
  enum class Step { Start, Join };
  Step step = Step::Start;
  std::string system_error;  // the system's text for the error number
};

// Starts job on a thread named name (cut to the system's 15 bytes) with a stack of
// stack_bytes, and waits for it to end.
base::Result<void, ThreadFailure> run_job_on_thread(std::string_view name, size_t stack_bytes,
                                                    std::function<void()> job);

// The same for a job with a result, which the join moves back to the caller.
template <class Fn, class T = std::invoke_result_t<Fn&>>
base::Result<T, ThreadFailure> run_on_thread(std::string_view name, size_t stack_bytes, Fn fn) {
  std::optional<T> result;
  auto status = run_job_on_thread(name, stack_bytes, [&] { result.emplace(fn()); });
  if (!status.ok()) return base::fail_with(std::move(status).error());
  return std::move(*result);
}

}  // namespace platform
