# Writes DIR/NAME.1.gz from `PROGRAM COMMAND --help` with help2man; run by the build.
# help2man names the page after the program it runs, so it runs a wrapper called NAME that
# starts the program as "varnel" (the usage line then reads "varnel ... run", not a build path).
set(wrapper ${DIR}/${NAME})
file(MAKE_DIRECTORY ${DIR})
file(WRITE ${wrapper} "#!/bin/bash\nexec -a varnel '${PROGRAM}' ${COMMAND} \"$@\"\n")
file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${EPOCH} LC_ALL=C.UTF-8
    ${HELP2MAN} --no-info --section=1 --version-string=${VERSION} --name=${WHATIS}
    --include=${INCLUDE} --output=${DIR}/${NAME}.1 ${wrapper}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "help2man could not write ${NAME}.1 from '${PROGRAM} ${COMMAND} --help'")
endif()
execute_process(COMMAND gzip -9nf ${DIR}/${NAME}.1 RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip could not compress ${NAME}.1")
endif()
