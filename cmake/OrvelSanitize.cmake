# Sanitizer and fuzzing builds (clang only; all off by default).
#
#   ORVEL_SANITIZE=address  every target is built with AddressSanitizer and
#                           UndefinedBehaviorSanitizer, and the first error
#                           ends the program (no recovery).
#   ORVEL_SANITIZE=thread   every target is built with ThreadSanitizer.
#   ORVEL_FUZZ=ON           also builds the libFuzzer targets of tests/fuzz
#                           (implies ORVEL_SANITIZE=address); all code gets
#                           the fuzzer's coverage instrumentation, so the same
#                           build runs the fuzzers and the sanitized CTest suite.
#
# The Makefile's `fuzz`, `sanitize` and `tsan` targets configure these builds.
option(ORVEL_FUZZ "Build the libFuzzer targets in tests/fuzz (clang, ASan + UBSan)" OFF)
set(ORVEL_SANITIZE "" CACHE STRING "Sanitize the whole build: address (ASan + UBSan) or thread (TSan)")
set_property(CACHE ORVEL_SANITIZE PROPERTY STRINGS "" address thread)

if(ORVEL_FUZZ AND NOT ORVEL_SANITIZE)
  set(ORVEL_SANITIZE address)
endif()
if(ORVEL_FUZZ AND NOT ORVEL_SANITIZE STREQUAL "address")
  message(FATAL_ERROR "ORVEL_FUZZ needs ORVEL_SANITIZE=address")
endif()
if((ORVEL_FUZZ OR ORVEL_SANITIZE) AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "Sanitizer and fuzz builds need clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
endif()

if(ORVEL_SANITIZE STREQUAL "address")
  # Left out: vptr (Qt's classes come from uninstrumented libraries whose
  # type information the check cannot always match) and nonnull-attribute
  # (Qt 6.4's own headers compare two empty lists with memcmp(nullptr, ...)).
  set(_san -fsanitize=address,undefined -fno-sanitize=vptr,nonnull-attribute -fno-sanitize-recover=all)
elseif(ORVEL_SANITIZE STREQUAL "thread")
  set(_san -fsanitize=thread)
elseif(ORVEL_SANITIZE)
  message(FATAL_ERROR "ORVEL_SANITIZE must be empty, address or thread")
endif()

if(ORVEL_SANITIZE)
  add_compile_options(${_san} -fno-omit-frame-pointer)
  add_link_options(${_san})
endif()
if(ORVEL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
