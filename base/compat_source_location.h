// Force-included into every C++ file when the compiler is clang before 15 (cmake/velmora.cmake).
// clang 14 lacks __builtin_source_location, so
// libstdc++ 12's <source_location> comes out empty there; this supplies the same interface
// from the older __builtin_FILE/LINE/COLUMN/FUNCTION, which take the caller's place the same
// way. Other compilers get the library's own class.
#pragma once

#ifdef __cplusplus
#include <source_location>

#if !defined(__cpp_lib_source_location) && __cplusplus > 201703L
#include <cstdint>

namespace std {

struct source_location {
  static consteval source_location current(const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION(),
                                           uint_least32_t line = __builtin_LINE(),
                                           uint_least32_t column = __builtin_COLUMN()) noexcept {
    source_location where;
    where.file_ = file;
    where.function_ = function;
    where.line_ = line;
    where.column_ = column;
    return where;
  }

  constexpr source_location() noexcept = default;
  constexpr uint_least32_t line() const noexcept { return line_; }
  constexpr uint_least32_t column() const noexcept { return column_; }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  uint_least32_t line_ = 0;
  uint_least32_t column_ = 0;
};

}  // namespace std

#endif
#endif
