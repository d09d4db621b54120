# Fails when a library of ours exports a symbol that is not its own interface: Qt's and the
# standard library's inline code, or helpers, leak out once symbols are no longer hidden.
execute_process(COMMAND nm -D --defined-only -C "${LIB}" OUTPUT_VARIABLE symbols
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(foreign "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  if(name STREQUAL "")
    continue()
  endif()
  # Our namespaces, the BSTR functions, what the compiler emits for exported classes, and the
  # linker's own section marks.
  if(NOT name MATCHES "^((non-virtual |virtual )?thunk to )?(varnel::|Ugnproce::|Sys[A-Z]|typeinfo for |typeinfo name for |vtable for |__bss_start$|_edata$|_end$)")
    list(APPEND foreign "${name}")
  endif()
endforeach()
if(foreign)
  list(JOIN foreign "\n  " text)
  message(FATAL_ERROR "exported beyond the interface:\n  ${text}")
endif()
