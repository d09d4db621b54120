# After `cpack -G DEB`: takes out the postinst and postrm that CPack writes whenever a shared
# object lies in a folder under /usr/lib. They only run ldconfig, which has nothing to do here:
# the libraries in /usr/lib/varnel are private and found through RUNPATH, not the linker's
# cache. The package has no maintainer scripts of its own, so a script that does anything
# else stops the build instead of being dropped.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/deb-without-ldconfig)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  set(changed FALSE)
  foreach(script postinst postrm)
    set(path ${tree}/DEBIAN/${script})
    if(NOT EXISTS ${path})
      continue()
    endif()
    file(READ ${path} text)
    string(REGEX REPLACE "#![^\n]*\n|set -e\n|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then\n|[ \t]*ldconfig\n|fi\n|[ \t\n]"
      "" rest "${text}")
    if(NOT rest STREQUAL "")
      message(FATAL_ERROR "${script} of ${deb} does more than call ldconfig:\n${text}")
    endif()
    file(REMOVE ${path})
    set(changed TRUE)
  endforeach()
  if(changed)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build ${tree} ${deb}
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
