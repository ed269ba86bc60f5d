/*
 * Checks, from tables of inputs and expected results, the rules for text that may be imported and
 * for turning a suggested name into a plain file name. The functions are called directly on
 * strings, with no files involved.
 */
#include "lib/data/file_checks.h"

#include <gtest/gtest.h>

namespace norva {
namespace {

using file_checks::not_text_message;
using file_checks::too_large_message;

TEST(ImportText, RefusesWhatIsTooLargeOrNotUtf8Text) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string_view> problem;
  };
  // An empty `problem` means the text is accepted. Inputs holding NUL bytes are built with an
  // explicit length, since a std::string made from a bare literal would stop at the first NUL.
  const Case cases[] = {
      {"plain JSON", R"({"tasks":[]})", std::nullopt},
      {"letters of other scripts", "Caf\xC3\xA9 \xE0\xA4\xA8\xE0\xA4\xAE \xF0\x9F\x8C\xB1",
       std::nullopt},
      {"empty", "", std::nullopt},
      {"exactly the limit", std::string(file_checks::import_limit_bytes, 'a'), std::nullopt},
      {"one byte more", std::string(file_checks::import_limit_bytes + 1, 'a'), too_large_message},
      {"a Latin-1 byte", "Caf\xE9", not_text_message},
      {"an overlong slash", "a\xC0\xAF", not_text_message},
      {"a UTF-16 surrogate", "\xED\xA0\x80", not_text_message},
      {"a character cut short", "\xE2\x82", not_text_message},
      {"a NUL byte", std::string("ab\0cd", 5), not_text_message},
      {"UTF-16 text", std::string("\xFF\xFE{\0}\0", 6), not_text_message},
  };
  for (const auto& c : cases) EXPECT_EQ(file_checks::import_problem(c.bytes), c.problem) << c.what;
  // The three-byte mark goes and the two bytes of "[]" stay; text without a mark comes back
  // unchanged.
  EXPECT_EQ(file_checks::without_byte_order_mark("\xEF\xBB\xBF[]"), "[]");
  EXPECT_EQ(file_checks::without_byte_order_mark("[]"), "[]");
}

TEST(SuggestedName, BecomesAPlainFileName) {
  struct Case {
    std::string suggested;
    std::string name;
  };
  const std::string long_name(150, 'x');
  const std::string e_acute = "\xC3\xA9";
  std::string accents;
  // Two bytes each make 400. Byte 255 would be the first half of the 128th character, so 127 whole
  // characters, 254 bytes, remain.
  for (int i = 0; i < 200; ++i) accents += e_acute;
  // Slashes and backslashes become hyphens and leading dots are dropped: "../../.bashrc" loses its
  // first two dots and ends as "-..-.bashrc". The literals with "c.csv" are split because a hex
  // escape would otherwise take in the following "c".
  const Case cases[] = {
      {"norva-tasks-2026-12-14.json", "norva-tasks-2026-12-14.json"},
      {"Time log (CSV) \xE2\x80\x94 d\xC3\xA9"
       "c.csv",
       "Time log (CSV) \xE2\x80\x94 d\xC3\xA9"
       "c.csv"},
      {"../../.bashrc", "-..-.bashrc"},
      {"/home/someone/tasks.json", "-home-someone-tasks.json"},
      {"..\\..\\tasks.json", "-..-tasks.json"},
      {".hidden.json", "hidden.json"},
      {"..", "norva-export"},
      {"  tasks.json  ", "tasks.json"},
      {"a\nb\tc\x7F.json", "abc.json"},
      {"", "norva-export"},
      {long_name + long_name, std::string(255, 'x')},
      // 255 bytes would split a character: the cut falls before it.
      {accents, accents.substr(0, 254)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(file_checks::plain_file_name(c.suggested), c.name) << c.suggested;
}

}  // namespace
}  // namespace norva
