# orvel_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <s>])
# Builds one GoogleTest program, links the shared test main (which creates a
# QApplication on the offscreen platform) and registers it with CTest.
function(orvel_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} orvel_testsupport)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};ORVEL_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# orvel_add_bench(NAME <name> SOURCES <files...> LIBS <targets...>)
function(orvel_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# orvel_add_folder_tests(<prefix> LIBS <targets...> [LABELS <labels...>])
# Every *_test.cpp file of the calling folder becomes one test program
# named <prefix>_<file name without _test>, linked against LIBS.
function(orvel_add_folder_tests prefix)
  cmake_parse_arguments(F "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(t ${_tests})
    get_filename_component(_n ${t} NAME_WE)
    string(REGEX REPLACE "_test$" "" _n ${_n})
    orvel_add_test(NAME ${prefix}_${_n} SOURCES ${t} LIBS ${F_LIBS} LABELS ${F_LABELS})
  endforeach()
endfunction()
