# Writes the constants of web/page_contract.hpp as the page's script sees
# them (cmake -P): `const page_contract = { NAME: VALUE, ... };`, put before
# page.js when the program is linked.
#
# Defined by the caller: HEADER OUTPUT.
file(STRINGS ${HEADER} lines REGEX "^constexpr int [a-z_]+ = [0-9]+;")
set(fields "")
foreach(line ${lines})
  string(REGEX REPLACE "^constexpr int ([a-z_]+) = ([0-9]+);.*" "  \\1: \\2,\n" field "${line}")
  string(APPEND fields "${field}")
endforeach()
if(fields STREQUAL "")
  message(FATAL_ERROR "No constants found in ${HEADER}")
endif()
set(text "// Written from web/page_contract.hpp when the program is built.\nconst page_contract = Object.freeze({\n${fields}});\n")
# Rewritten only when it changes, so that the link runs only then.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${text}")
