# Embeds the icon files in the executable as byte arrays: the tray's PNG drawing
# (host/menu-bar-icon.png), its symbolic SVG form (host/icons/norva-symbolic.svg) and the
# default window icon (host/icons/32x32.png).
#
# Included from host/CMakeLists.txt: defines NORVA_MENU_BAR_ICON_SOURCES, generated C++
# sources to compile into the program. Run with -P, it writes one such source.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  "
                       bytes "${bytes}")
  file(WRITE "${OUTPUT}.tmp"
       "// Generated from ${INPUT}; do not edit.\n"
       "#include <cstddef>\n#include <cstdint>\n"
       "extern \"C\" const std::uint8_t ${SYMBOL}[] = {\n  ${bytes}0x00\n};\n"
       "extern \"C\" const std::size_t ${SYMBOL}_size = ${size};\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

set(NORVA_MENU_BAR_ICON_SOURCES "")
foreach(pair "menu-bar-icon.png=norva_menu_bar_icon_png"
             "icons/norva-symbolic.svg=norva_tray_symbolic_svg"
             "icons/32x32.png=norva_window_icon_png")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 input)
  list(GET pair 1 symbol)
  set(input "${CMAKE_CURRENT_LIST_DIR}/../../../${input}")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${input}" "-DOUTPUT=${output}" "-DSYMBOL=${symbol}"
            -P "${CMAKE_CURRENT_LIST_FILE}"
    DEPENDS "${input}" "${CMAKE_CURRENT_LIST_FILE}"
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  list(APPEND NORVA_MENU_BAR_ICON_SOURCES "${output}")
endforeach()
