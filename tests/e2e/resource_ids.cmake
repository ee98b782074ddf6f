# Writes the resource identifiers of the programs' resource headers as shell
# assignments (NAME=NUMBER), for the end-to-end cases to name controls,
# commands and pictures as the programs do:
#   cmake -DOUTPUT=resource_ids.sh -DHEADERS="a.h;b.h" -P resource_ids.cmake
# A name defined twice with different numbers fails the build.
set(lines "# Generated from the programs' resource headers at build time; do not edit.\n")
set(seen "")
foreach(header IN LISTS HEADERS)
  file(STRINGS "${header}" defines REGEX "^#define[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]+[0-9]+")
  get_filename_component(name "${header}" NAME)
  string(APPEND lines "\n# ${name}\n")
  foreach(define IN LISTS defines)
    string(REGEX REPLACE "^#define[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+([0-9]+).*$" "\\1" id "${define}")
    string(REGEX REPLACE "^#define[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+([0-9]+).*$" "\\2" value "${define}")
    if(DEFINED value_${id} AND NOT value_${id} STREQUAL value)
      message(FATAL_ERROR "${id} is ${value_${id}} in one resource header and ${value} in ${name}")
    endif()
    set(value_${id} "${value}")
    string(APPEND lines "${id}=${value}\n")
  endforeach()
endforeach()
# Rewritten only when it changes, so that nothing depending on it rebuilds.
file(WRITE "${OUTPUT}.new" "${lines}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
