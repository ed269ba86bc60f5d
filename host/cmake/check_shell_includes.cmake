# Fails when a file under src/shell includes the host's logic (src/lib): backends serve the
# host through the port in shell.h and learn everything else from their options.
# Run with -P, given ROOT (src/shell) and STAMP (touched when the check passes).
file(GLOB_RECURSE files "${ROOT}/*.h" "${ROOT}/*.cpp")
set(offences "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    if(line MATCHES "\"([^\"]*/)?lib/")
      file(RELATIVE_PATH where "${ROOT}/../.." "${file}")
      string(STRIP "${line}" line)
      string(APPEND offences "\n  ${where}: ${line}")
    endif()
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "src/shell must not include src/lib (main.cpp joins the two):${offences}")
endif()
file(TOUCH "${STAMP}")
