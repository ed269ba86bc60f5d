# Fails when a file under src/shell includes by a path that climbs out of it ("../lib/…") or
# starts at the file system's root: backends serve the host through the port in shell.h and
# learn everything else from their options. The rest of the rule is the compiler's: the
# shell's targets have no include path that holds src/lib (host/CMakeLists.txt), so this
# check is kept only for the paths relative to the including file, which no include path
# governs. Every file counts, whatever its extension.
# Run with -P, given ROOT (src/shell) and STAMP (touched when the check passes).
file(GLOB_RECURSE files "${ROOT}/*")
set(offences "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "[\"<](/|[^\">]*\\.\\.)")
      file(RELATIVE_PATH where "${ROOT}/../.." "${file}")
      string(STRIP "${line}" line)
      string(APPEND offences "\n  ${where}: ${line}")
    endif()
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "src/shell includes by paths that climb out of it (main.cpp joins the "
                      "shell and src/lib):${offences}")
endif()
file(TOUCH "${STAMP}")
