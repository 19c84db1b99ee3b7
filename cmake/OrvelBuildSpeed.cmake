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
#                 the time of a file. One per library (LibPch.h) and one per
#                 test program (TestPch.h). On by default with clang, which
#                 the Makefile's builds use.
option(ORVEL_CCACHE "Compile through ccache when it is installed" ON)
option(ORVEL_LLD "Link with lld when available" ON)
# GCC's precompiled headers are memory images of hundreds of megabytes that
# every file loads again: measured, a file built no faster with one. Clang's
# load lazily and halve (with -O2, a quarter of) the time of a file.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  option(ORVEL_PCH "Precompiled headers" ON)
else()
  option(ORVEL_PCH "Precompiled headers" OFF)
endif()

# orvel_use_lib_pch(<target>): the library's precompiled header.
function(orvel_use_lib_pch target)
  if(ORVEL_PCH)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/LibPch.h)
  endif()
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
