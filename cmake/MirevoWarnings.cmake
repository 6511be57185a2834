# Warnings for our own code and the sanitizer builds.

set(MIREVO_SANITIZE "" CACHE STRING "Sanitizer build: empty, 'address' (Address + UndefinedBehavior) or 'thread'")
set_property(CACHE MIREVO_SANITIZE PROPERTY STRINGS "" address thread)

if(MIREVO_SANITIZE STREQUAL "address")
    set(MIREVO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(MIREVO_SANITIZE STREQUAL "thread")
    set(MIREVO_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT MIREVO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "MIREVO_SANITIZE must be empty, 'address' or 'thread', not '${MIREVO_SANITIZE}'")
endif()

# libFuzzer targets: clang only, a configure of their own. Every object gets
# the fuzzer's coverage instrumentation and Address + UndefinedBehavior
# sanitizers, so that the library code under test is both guided and checked.
option(MIREVO_FUZZ "Build the libFuzzer targets in fuzz/ (clang; not built or run by CTest)" OFF)

if(MIREVO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "MIREVO_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    if(MIREVO_SANITIZER_FLAGS)
        message(FATAL_ERROR "MIREVO_FUZZ brings its own sanitizers: leave MIREVO_SANITIZE empty")
    endif()
    set(MIREVO_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()

# Everything, JUCE included, is built with the same sanitizer so that the
# instrumented and uninstrumented halves never disagree about memory or threads.
if(MIREVO_SANITIZER_FLAGS)
    add_compile_options(${MIREVO_SANITIZER_FLAGS})
    add_link_options(${MIREVO_SANITIZER_FLAGS})
endif()

add_library(mirevo_warnings INTERFACE)
target_compile_options(mirevo_warnings INTERFACE -Wall -Wextra)
