# Writes the desktop entry at install time, when the prefix is known: the
# entry starts the program by its installed path, since a prefix such as
# ~/.local puts it in a folder that is not on PATH, where a bare name would
# start nothing. Called from an install(CODE) with VT_ENTRY_IN (the template),
# VT_ENTRY_OUT, VT_BINDIR (as configured, maybe relative), VT_ENTRY_ARGS and
# VT_DESKTOP_TERMINAL.
set(bindir "${VT_BINDIR}")
if(NOT IS_ABSOLUTE "${bindir}")
  set(bindir "${CMAKE_INSTALL_PREFIX}/${bindir}")
endif()
set(program "${bindir}/vexilar-tirven")
foreach(code RANGE 1 31)
  string(ASCII ${code} control)
  string(FIND "${program}" "${control}" at)
  if(at GREATER_EQUAL 0)
    message(FATAL_ERROR "The install path ${program} holds a control character: "
                        "a desktop entry cannot name it")
  endif()
endforeach()
# The path as one argument of Exec: a percent sign doubled (it would start a
# field code); with a space or a character the desktop reads as special, in
# double quotes, with " ` $ and \ escaped inside them.
string(REPLACE "%" "%%" exec "${program}")
if(exec MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
# The entry's values are strings, in which a backslash is written twice.
string(REPLACE "\\" "\\\\" exec "${exec}")
set(VT_DESKTOP_EXEC "${exec}${VT_ENTRY_ARGS}")
configure_file("${VT_ENTRY_IN}" "${VT_ENTRY_OUT}" @ONLY)
