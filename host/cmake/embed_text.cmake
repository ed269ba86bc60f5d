# Embeds a text file (a script the host injects) as a constant: `norva_embed_text(OUT NAME FILE)`
# writes OUT defining `std::string_view NAME` in norva::shell::common::embedded, holding the
# file's text. The file stays a file of its own, linted and tested as what it is.
function(norva_embed_text out name file)
  file(READ "${file}" text)
  # The raw string's delimiter must not appear in the text.
  if(text MATCHES "\\)norva_text\"")
    message(FATAL_ERROR "${file} holds the embedding delimiter")
  endif()
  file(CONFIGURE OUTPUT "${out}" CONTENT
"// Generated from ${file}; edit that file.
#include <string_view>
namespace norva::shell::common::embedded {
extern const std::string_view ${name};
const std::string_view ${name} = R\"norva_text(@text@)norva_text\";
}  // namespace norva::shell::common::embedded
" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
endfunction()
