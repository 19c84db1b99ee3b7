# orvel_add_library(<target> [PUBLIC_LIBS <libs...>] [PRIVATE_LIBS <libs...>])
# One static library per folder, made of the folder's own *.cpp and *.h files
# (main.cpp files are programs and stay out). A folder without sources yet
# gives an interface library so that dependants still link. The library
# compiles with a precompiled header of Qt and standard headers
# (cmake/OrvelBuildSpeed.cmake).
function(orvel_add_library target)
  cmake_parse_arguments(L "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  list(FILTER _src EXCLUDE REGEX "/MapDefs\\.(h|cpp)$")
  set(_has_cpp FALSE)
  foreach(f ${_src})
    if(f MATCHES "\\.cpp$")
      set(_has_cpp TRUE)
    endif()
  endforeach()
  if(_has_cpp)
    add_library(${target} STATIC ${_src})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
    orvel_use_lib_pch(${target})
  else()
    add_library(${target} INTERFACE ${_src})
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${L_PUBLIC_LIBS})
  endif()
endfunction()
