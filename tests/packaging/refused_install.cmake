# Installs BUILD into PREFIX and passes only when that fails for the fault hook and leaves
# PREFIX empty.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "the build with the statement-fault hook was installed:\n${out}")
endif()
if(NOT err MATCHES "statement-fault test hook")
  message(FATAL_ERROR "the installation failed for another reason:\n${err}")
endif()
if(EXISTS ${PREFIX})
  file(GLOB_RECURSE written ${PREFIX}/*)
  if(written)
    message(FATAL_ERROR "files were installed before the refusal: ${written}")
  endif()
endif()
