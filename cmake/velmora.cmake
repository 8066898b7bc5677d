# Project-wide flags for our own targets, and helpers for libraries and tests.
set(VELMORA_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(VELMORA_WERROR)
  list(APPEND VELMORA_WARNINGS -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15)
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/base/compat_source_location.h>")
endif()
if(VELMORA_SANITIZE)
  # No vptr check: GTK programs export their symbols (--export-dynamic), so JavaScriptCore, built
  # without RTTI, binds to our instrumented copies of std::shared_ptr internals and trips it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# velmora_target_setup(NAME PUBLIC|PRIVATE DEPS...): the warning flags, the include paths and
# the dependencies of a target of ours; the scope says whether its users get the last two.
function(velmora_target_setup name scope)
  target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS})
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} ${scope} ${ARGN})
endfunction()

# velmora_library(NAME SOURCES ... DEPS ...): a static library of one folder.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  velmora_target_setup(${name} PUBLIC ${ARG_DEPS})
endfunction()

# velmora_executable(NAME SOURCES ... DEPS ...): a program of ours (tool, runner, harness).
function(velmora_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  velmora_target_setup(${name} PRIVATE ${ARG_DEPS})
endfunction()

# velmora_test(NAME SOURCES ... DEPS ... LABEL unit|integration|e2e|conformance
#              [ARGS ...] [DESKTOP] [DESKTOP_ARGS ...] [TIMEOUT s])
# DESKTOP runs the binary inside tests/env/with-desktop (Xvfb, D-Bus, keyring), given
# DESKTOP_ARGS (e.g. --tray-host xfce4-panel).
function(velmora_test name)
  cmake_parse_arguments(ARG "DESKTOP" "LABEL;TIMEOUT" "SOURCES;DEPS;ARGS;DESKTOP_ARGS" ${ARGN})
  velmora_executable(${name} SOURCES ${ARG_SOURCES}
                     DEPS ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(ARG_DESKTOP)
    add_test(NAME ${name}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/env/with-desktop ${ARG_DESKTOP_ARGS}
                     $<TARGET_FILE:${name}> ${ARG_ARGS})
  else()
    add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(ARG_DESKTOP)
    # A test desktop with WebKit under the sanitizers keeps about two cores busy.
    set_tests_properties(${name} PROPERTIES PROCESSORS 2)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "VELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELMORA_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
include(embed)
