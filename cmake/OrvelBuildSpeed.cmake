# What keeps the build fast; each part can be switched off on the cmake
# command line (-DORVEL_CCACHE=OFF and so on).
#
#   ORVEL_CCACHE  compile through ccache when it is installed and no launcher
#                 was chosen. The cache lives where ccache keeps it (outside
#                 the checkout, ~/.cache/ccache or $CCACHE_DIR), so a build
#                 in another checkout on the same machine (CI after a
#                 developer's build) reuses it; paths are taken relative to
#                 the source folder for that. An empty cache only costs the
#                 cache's own bookkeeping.
#   ORVEL_LLD     link with lld when the compiler can, several times faster
#                 than the default linker on these debug-info-heavy programs.
#   ORVEL_PCH     precompiled headers of Qt, GoogleTest and the standard
#                 library (cmake/pch/): parsing them was more than half of
#                 the time of a file. LibPch.h for the libraries, TestPch.h
#                 for the test programs, each built once per kind of target
#                 and reused by the others (see orvel_use_lib_pch). On by
#                 default with clang, which the Makefile's builds use.
#   ORVEL_UNITY_TESTS  each test program compiles as a unity build: its test
#                 files are put together ORVEL_UNITY_TESTS_BATCH_SIZE (8) at
#                 a time into one translation unit, so the headers of the
#                 code under test are parsed once per batch instead of once
#                 per file; that more than halves the time of building the
#                 tests (measured from scratch, without ccache, on four
#                 cores: 31 s instead of 67 s, and 94 s instead of 243 s of
#                 compiler time for the test files). A file that cannot share
#                 a translation unit is marked with the source property
#                 SKIP_UNITY_BUILD_INCLUSION. Only the programs of
#                 orvel_add_test; libraries, tools, benchmarks and fuzz
#                 targets compile file by file.
#                 The files of a folder must then keep their file-local
#                 names apart (see orvel_add_folder_tests).
option(ORVEL_CCACHE "Compile through ccache when it is installed" ON)
option(ORVEL_LLD "Link with lld when available" ON)
option(ORVEL_UNITY_TESTS "Test programs as unity builds" ON)
set(ORVEL_UNITY_TESTS_BATCH_SIZE 8 CACHE STRING
    "Test files per translation unit when ORVEL_UNITY_TESTS is on")
# GCC's precompiled headers are memory images of hundreds of megabytes that
# every file loads again: measured, a file built no faster with one. Clang's
# load lazily and halve (with -O2, a quarter of) the time of a file.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  option(ORVEL_PCH "Precompiled headers" ON)
else()
  option(ORVEL_PCH "Precompiled headers" OFF)
endif()

# orvel_use_lib_pch(<target>): the library's precompiled header. Building
# one costs as much as several files, so libraries share them: the first
# library of each kind builds it and the later ones reuse it. The kinds are
# the widest Qt module a library sees (widgets, GUI, or core only), because
# the header takes in the widget and painting parts only where their modules
# are there. A header can be reused under other Qt module macros (clang only
# refuses one whose macros have other values), so the kind is all that must
# match. Call it after the library's links are set.
function(orvel_use_lib_pch target)
  if(NOT ORVEL_PCH)
    return()
  endif()
  _orvel_qt_kind(${target} _kind)
  get_property(_donor GLOBAL PROPERTY ORVEL_LIB_PCH_${_kind})
  if(_donor)
    target_precompile_headers(${target} REUSE_FROM ${_donor})
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/LibPch.h)
    set_property(GLOBAL PROPERTY ORVEL_LIB_PCH_${_kind} ${target})
  endif()
endfunction()

# _orvel_qt_kind(<target> <var>): WIDGETS, GUI or CORE, from the Qt modules
# in the target's links and those of the libraries it links, recursively.
function(_orvel_qt_kind target var)
  set(_seen "")
  set(_todo ${target})
  set(_kind CORE)
  while(_todo)
    list(POP_FRONT _todo _t)
    if(_t IN_LIST _seen OR NOT TARGET ${_t})
      continue()
    endif()
    list(APPEND _seen ${_t})
    if(_t MATCHES "^Qt6?::Widgets$")
      set(_kind WIDGETS)
      break()
    elseif(_t MATCHES "^Qt6?::Gui$")
      set(_kind GUI)
    endif()
    get_target_property(_type ${_t} TYPE)
    get_target_property(_imported ${_t} IMPORTED)
    if(_imported AND NOT _t MATCHES "^Qt6?::")
      continue()
    endif()
    set(_links "")
    if(NOT _type STREQUAL "INTERFACE_LIBRARY" AND NOT _imported)
      get_target_property(_links ${_t} LINK_LIBRARIES)
    endif()
    get_target_property(_ilinks ${_t} INTERFACE_LINK_LIBRARIES)
    foreach(_l ${_links} ${_ilinks})
      if(_l AND NOT _l MATCHES "NOTFOUND$" AND NOT _l MATCHES "^\\$<")
        list(APPEND _todo ${_l})
      endif()
    endforeach()
  endwhile()
  set(${var} ${_kind} PARENT_SCOPE)
endfunction()

if(ORVEL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT DEFINED ENV{CMAKE_CXX_COMPILER_LAUNCHER})
  find_program(ORVEL_CCACHE_PROGRAM ccache)
  if(ORVEL_CCACHE_PROGRAM)
    # pch_defines,time_macros: ccache caches compilations that use a
    # precompiled header only with these. NOHASHDIR and BASEDIR: the same
    # files in two checkouts give the same cache entries.
    set(_launcher ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
        ${ORVEL_CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  endif()
endif()

if(ORVEL_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld ORVEL_HAVE_LLD)
  if(ORVEL_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
