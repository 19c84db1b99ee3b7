# Run after a test program is linked (cmake -P): lists the program's test
# cases and writes the CTest file that registers each case as a test of its
# own, named <prefix>.<Suite>.<Case>, running the program filtered to it.
# With PER_SUITE set (the sanitizer builds, where starting a program costs
# more than most cases) each suite is one test, <prefix>.<Suite>, with the
# time limit of the ctest command line, and GoogleTest itself leaves out
# disabled cases.
#   -D EXE=<program> -D OUT=<ctest file> -D PREFIX=<prefix> -D WORKDIR=<dir>
#   -D LABELS=<a,b> -D TIMEOUT=<s> -D ENV=<A=1|B=2> [-D PER_SUITE=1]
#   [-D HOME_ENV=<A=set:1|B=unset:> -D HOME_FIXTURE=<fixture>]: the test home
#   (orvel_guard_user_home in OrvelTesting.cmake)
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc
  TIMEOUT 120)
if(NOT _rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "Listing the tests of ${EXE} failed (${_rc}):\n${_out}\n${_err}")
endif()
string(REPLACE "," ";" _labels "${LABELS}")
string(REPLACE "|" ";" _env "${ENV}")
# Each case takes one of the run's processor slots where the run shares them
# out (cmake/OrvelTesting.cmake).
set(_props " RESOURCE_GROUPS [==[cpus:1]==]")
if(HOME_FIXTURE)
  string(REPLACE "|" ";" _home_env "${HOME_ENV}")
  string(APPEND _props " FIXTURES_REQUIRED [==[${HOME_FIXTURE}]==] ENVIRONMENT_MODIFICATION [==[${_home_env}]==]")
endif()
string(REPLACE "\n" ";" _lines "${_out}")
set(_script "")
set(_suite "")
set(_n 0)
foreach(_line IN LISTS _lines)
  # Value-parameterised and typed cases carry a comment after the name.
  string(REGEX REPLACE " *#.*" "" _line "${_line}")
  if(_line MATCHES "^([^ ].*\\.)$")
    set(_suite "${CMAKE_MATCH_1}")
    if(PER_SUITE)
      string(REGEX REPLACE "\\.$" "" _name "${PREFIX}.${_suite}")
      string(APPEND _script
        "add_test([==[${_name}]==] [==[${EXE}]==] [==[--gtest_filter=${_suite}*]==])\n"
        "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
        " LABELS [==[${_labels}]==] ENVIRONMENT [==[${_env}]==]${_props})\n")
      math(EXPR _n "${_n} + 1")
    endif()
  elseif(PER_SUITE)
  elseif(_line MATCHES "^  +([^ ]+)$" AND _suite)
    set(_case "${_suite}${CMAKE_MATCH_1}")
    set(_name "${PREFIX}.${_case}")
    string(APPEND _script
      "add_test([==[${_name}]==] [==[${EXE}]==] [==[--gtest_filter=${_case}]==] --gtest_also_run_disabled_tests)\n"
      "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
      " LABELS [==[${_labels}]==] TIMEOUT ${TIMEOUT} ENVIRONMENT [==[${_env}]==]"
      " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]${_props})\n")
    if(_case MATCHES "(^|\\.)DISABLED_")
      string(APPEND _script "set_tests_properties([==[${_name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
    math(EXPR _n "${_n} + 1")
  endif()
endforeach()
if(_n EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${EXE} lists no tests:\n${_out}")
endif()
file(WRITE "${OUT}" "${_script}")
