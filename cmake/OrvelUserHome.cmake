# The home folder of every test (cmake -P): an empty folder of the build's,
# made afresh before the tests run (MODE=setup) and checked to be still
# empty after them (MODE=check). Each test runs with HOME set to it and no
# XDG_CONFIG_HOME, XDG_DATA_HOME or XDG_CACHE_HOME (OrvelTesting.cmake), so
# whatever a test or a program it starts writes into the user's settings,
# data or cache without a folder of its own lands there and fails the check.
#   -D MODE=setup|check -D HOME_DIR=<folder>
if(MODE STREQUAL "setup")
  file(REMOVE_RECURSE "${HOME_DIR}")
  file(MAKE_DIRECTORY "${HOME_DIR}")
elseif(MODE STREQUAL "check")
  file(GLOB_RECURSE _written LIST_DIRECTORIES true RELATIVE "${HOME_DIR}" "${HOME_DIR}/*")
  if(_written)
    list(SORT _written)
    string(REPLACE ";" "\n  " _list "${_written}")
    message(FATAL_ERROR "The tests wrote into the user's home folder (${HOME_DIR}), where a user's own "
                        "settings, data and cache would be:\n  ${_list}\nEvery test program and program a "
                        "test starts needs folders of its own (TestEnv::UserFolders, or HOME and XDG_* "
                        "in its environment).")
  endif()
else()
  message(FATAL_ERROR "MODE must be setup or check")
endif()
