# The package's version: the latest tag vX.Y from `git describe`, with the commits since it
# (0.2+5.gabc1234, which Debian orders after 0.2), else the project's version.
set(VARNEL_PACKAGE_VERSION ${PROJECT_VERSION})
find_package(Git QUIET)
if(Git_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} describe --tags --match "v[0-9]*" --abbrev=7
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE not_described ERROR_QUIET)
  if(NOT not_described AND described MATCHES "^v([0-9][0-9A-Za-z.~]*)(-([0-9]+)-(g[0-9a-f]+))?$")
    set(VARNEL_PACKAGE_VERSION ${CMAKE_MATCH_1})
    if(CMAKE_MATCH_2)
      string(APPEND VARNEL_PACKAGE_VERSION "+${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")
    endif()
  endif()
  # The package is maintained by whoever made the commit it is built from.
  execute_process(
    COMMAND ${GIT_EXECUTABLE} log -1 "--format=%an <%ae>"
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE VARNEL_COMMIT_AUTHOR OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # Manual pages and the changelog carry the commit's date, not the build's.
  execute_process(
    COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE VARNEL_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT VARNEL_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  string(TIMESTAMP VARNEL_SOURCE_DATE_EPOCH "%s" UTC)
endif()
