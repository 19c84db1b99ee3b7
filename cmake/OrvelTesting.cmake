# orvel_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <s>])
# Builds one GoogleTest program, links the shared test main (which creates a
# QApplication on the offscreen platform) and registers each of its test
# cases with CTest as a test of its own, <name>.<Suite>.<Case> (see
# orvel_discover_tests). The program is named <name>_tests. With
# ORVEL_UNITY_TESTS (cmake/OrvelBuildSpeed.cmake) its files are compiled
# ORVEL_UNITY_TESTS_BATCH_SIZE at a time as one translation unit.
function(orvel_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME}_tests ${T_SOURCES})
  target_link_libraries(${T_NAME}_tests PRIVATE ${T_LIBS} orvel_testsupport)
  orvel_use_test_pch(${T_NAME}_tests)
  if(ORVEL_UNITY_TESTS)
    set_target_properties(${T_NAME}_tests PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${ORVEL_UNITY_TESTS_BATCH_SIZE})
    # GCC takes a test file included into a unity source for a header, and
    # warns of every test whose fixture sits in the file's anonymous
    # namespace (its class would differ per file that includes the header);
    # each file is in one translation unit only, so nothing can differ.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${T_NAME}_tests PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  orvel_discover_tests(${T_NAME}_tests ${T_NAME} "${T_LABELS}" ${T_TIMEOUT})
endfunction()

# The home folder of every test: an empty folder of the build's that must
# stay empty (cmake/OrvelUserHome.cmake). Each test runs with HOME set to it
# and without the XDG folder variables, as a program run by a user without
# them would; the fixture ORVEL_TEST_HOME_FIXTURE makes the folder afresh
# before the tests and fails when a test left anything in it. The test
# programs keep their own folders (TestEnv::UserFolders), and so must every
# program a test starts.
set(ORVEL_TEST_HOME ${PROJECT_BINARY_DIR}/tests/user-home)
set(ORVEL_TEST_HOME_FIXTURE orvel_user_home)
set(ORVEL_TEST_HOME_ENV "HOME=set:${ORVEL_TEST_HOME}")
foreach(_var XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME)
  list(APPEND ORVEL_TEST_HOME_ENV "${_var}=unset:")
endforeach()

# Where a run shares out its slots (`make test` gives CTest the file of slots
# that scripts/ctest-resources.sh writes), each test takes one of two kinds:
# a test labelled "screen", which runs its cases on virtual X servers of its
# own framed by a window manager and waits on them for most of its time, one
# of the screen slots; any other (the short ones under xvfb-run among them)
# one of the processor slots ("cpus"). So the screens run side by side,
# beside as many other tests as there are processors, and none holds a
# processor's place while it waits. Without that file CTest runs as many
# tests at once as -j says, of either kind.

# orvel_screen_test(<test>)
# Labels a test of the current folder "screen": one that runs its cases on
# virtual X servers of its own (OnScreen::Run) and mostly waits on them.
function(orvel_screen_test test)
  set_property(TEST ${test} APPEND PROPERTY LABELS screen)
  set_property(GLOBAL APPEND PROPERTY ORVEL_SCREEN_TESTS ${test})
endfunction()

# orvel_guard_user_home(<directories...>)
# Adds the fixture's two tests and gives every test added so far in the
# directories (and the directories below them) the home folder above. Called
# from the last folder of the tests: CTest reads the properties where it
# reads that folder's tests, after the tests of every folder before it. The
# test cases found at build time (orvel_discover_tests) get them there.
function(orvel_guard_user_home)
  set(_script ${PROJECT_SOURCE_DIR}/cmake/OrvelUserHome.cmake)
  add_test(NAME tests_user_home_setup
    COMMAND ${CMAKE_COMMAND} -D MODE=setup -D HOME_DIR=${ORVEL_TEST_HOME} -P ${_script})
  add_test(NAME tests_user_home_check
    COMMAND ${CMAKE_COMMAND} -D MODE=check -D HOME_DIR=${ORVEL_TEST_HOME} -P ${_script})
  set_tests_properties(tests_user_home_setup PROPERTIES LABELS unit FIXTURES_SETUP ${ORVEL_TEST_HOME_FIXTURE})
  set_tests_properties(tests_user_home_check PROPERTIES LABELS unit FIXTURES_CLEANUP ${ORVEL_TEST_HOME_FIXTURE})
  get_property(_screens GLOBAL PROPERTY ORVEL_SCREEN_TESTS)
  set(_text "")
  set(_dirs ${ARGN})
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_below DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_below})
    get_property(_tests DIRECTORY ${_dir} PROPERTY TESTS)
    list(REMOVE_ITEM _tests tests_user_home_setup tests_user_home_check)
    foreach(_test ${_tests})
      if(_test IN_LIST _screens)
        set(_group screens:1)
      else()
        set(_group cpus:1)
      endif()
      string(APPEND _text "set_tests_properties([==[${_test}]==] PROPERTIES FIXTURES_REQUIRED "
                          "${ORVEL_TEST_HOME_FIXTURE} ENVIRONMENT_MODIFICATION [==[${ORVEL_TEST_HOME_ENV}]==] "
                          "RESOURCE_GROUPS ${_group})\n")
    endforeach()
  endwhile()
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/user_home.cmake)
  file(WRITE ${_include} "${_text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()

# orvel_discover_tests(<target> <prefix> <labels> <timeout>)
# Once <target> is linked, its test cases are listed (--gtest_list_tests) and
# each becomes a CTest test <prefix>.<Suite>.<Case> with the given labels and
# timeout, so that `ctest -R`, `-L` and `--repeat` work per case and the cases
# spread over all cores. The sanitizer builds register a test per suite
# instead, <prefix>.<Suite> (see cmake/OrvelDiscoverTests.cmake). A program not built (say in the ThreadSanitizer
# build, which builds only the threaded tests) shows as <target>_NOT_BUILT.
function(orvel_discover_tests target prefix labels timeout)
  set(_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases.cmake")
  string(REPLACE ";" "," _labels "${labels}")
  set(_env "QT_QPA_PLATFORM=offscreen|ORVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}|ORVEL_BINARY_DIR=${PROJECT_BINARY_DIR}")
  string(REPLACE ";" "|" _home "${ORVEL_TEST_HOME_ENV}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0
            ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${target}> -D OUT=${_file} -D PREFIX=${prefix}
            -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR} -D LABELS=${_labels} -D TIMEOUT=${timeout}
            -D PER_SUITE=$<BOOL:${ORVEL_SANITIZE}>
            "-D ENV=${_env}" "-D HOME_ENV=${_home}" -D HOME_FIXTURE=${ORVEL_TEST_HOME_FIXTURE}
            -P ${ORVEL_DISCOVER_SCRIPT}
    VERBATIM)
  # A change of the listing script lists the cases again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ORVEL_DISCOVER_SCRIPT})
  set(_include "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE ${_include}
    "if(EXISTS \"${_file}\")\n  include(\"${_file}\")\nelse()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()
set(ORVEL_DISCOVER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/OrvelDiscoverTests.cmake)

# orvel_use_test_pch(<target>)
# A test program compiles with a precompiled header of GoogleTest, Qt and the
# standard library (cmake/pch/TestPch.h). The first target to ask (the test
# support library) builds it and every test program reuses it; that works
# because all of them compile with the same flags (tests/CMakeLists.txt) and
# Qt's test module no longer defines a macro per folder (CMakeLists.txt).
function(orvel_use_test_pch target)
  if(NOT ORVEL_PCH)
    return()
  endif()
  get_property(_donor GLOBAL PROPERTY ORVEL_TEST_PCH)
  if(_donor)
    target_precompile_headers(${target} REUSE_FROM ${_donor})
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/TestPch.h)
    set_property(GLOBAL PROPERTY ORVEL_TEST_PCH ${target})
  endif()
endfunction()

# orvel_add_bench(NAME <name> SOURCES <files...> LIBS <targets...>)
function(orvel_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# orvel_add_folder_tests(<prefix> LIBS <targets...> [LABELS <labels...>] [THREADS <names...>])
# Every *_test.cpp file of the calling folder goes into one test program,
# <prefix>_tests, linked against LIBS; its cases are the CTest tests
# <prefix>.<Suite>.<Case>. The files named in THREADS (file name without
# _test.cpp) run code on threads of their own: they form a second program,
# <prefix>_threads_tests, whose cases also carry the label "threads" and run
# under ThreadSanitizer (`make tsan` builds only those programs, through the
# target orvel_threads_tests).
#
# A new <name>_test.cpp is picked up with no edit here. All files of a folder
# share one program: a helper outside an anonymous namespace, a fixture or a
# test suite needs a name no other file of the folder uses (GoogleTest fails
# a suite whose cases come from two fixtures, or from TEST and TEST_F). With
# ORVEL_UNITY_TESTS several files of the folder are also compiled as one
# translation unit, so file-local names (in an anonymous namespace, static,
# or brought in by a `using namespace` at file scope) must not clash with
# those of the folder's other files either: a helper that two files hold
# alike goes in a header of the folder that both include (QtPrinters.h of
# tests/support for the Qt printers), a file's own helper takes a name of its
# own, and a file names what it takes from a namespace (qualified names or
# a using-declaration of each name) instead of opening the whole namespace.
function(orvel_add_folder_tests prefix)
  cmake_parse_arguments(F "" "" "LIBS;LABELS;THREADS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT F_LABELS)
    set(F_LABELS unit)
  endif()
  set(_plain "")
  set(_threads "")
  foreach(t ${_tests})
    get_filename_component(_n ${t} NAME_WE)
    string(REGEX REPLACE "_test$" "" _n ${_n})
    if(_n IN_LIST F_THREADS)
      list(APPEND _threads ${t})
      list(REMOVE_ITEM F_THREADS ${_n})
    else()
      list(APPEND _plain ${t})
    endif()
  endforeach()
  if(F_THREADS)
    message(FATAL_ERROR "orvel_add_folder_tests(${prefix}): no test file for THREADS ${F_THREADS}")
  endif()
  if(_plain)
    orvel_add_test(NAME ${prefix} SOURCES ${_plain} LIBS ${F_LIBS} LABELS ${F_LABELS})
  endif()
  if(_threads)
    orvel_add_test(NAME ${prefix}_threads SOURCES ${_threads} LIBS ${F_LIBS} LABELS ${F_LABELS} threads)
    add_dependencies(orvel_threads_tests ${prefix}_threads_tests)
  endif()
endfunction()
