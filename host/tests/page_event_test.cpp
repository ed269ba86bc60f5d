#include "shell/common/page_event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace norva::shell::common {
namespace {

using nlohmann::json;

// The script is one call whose two arguments are JSON texts; reading them back must give the
// name and the payload exactly, whatever text they carried.
struct Parts {
  json name;
  json detail;
};

std::optional<Parts> read_back(const std::string& script) {
  const std::string head = "window.dispatchEvent(new CustomEvent(";
  const std::string middle = ", {detail: ";
  const std::string tail = "}));";
  if (!script.starts_with(head) || !script.ends_with(tail)) return std::nullopt;
  const std::string inner = script.substr(head.size(), script.size() - head.size() - tail.size());
  // The name is a JSON string: it ends at the first quote that no backslash escapes.
  std::size_t end = 1;
  while (end < inner.size() && inner[end] != '"') end += inner[end] == '\\' ? 2 : 1;
  if (inner.compare(end + 1, middle.size(), middle) != 0) return std::nullopt;
  const auto name = json::parse(inner.substr(0, end + 1), nullptr, false);
  const auto detail = json::parse(inner.substr(end + 1 + middle.size()), nullptr, false);
  if (name.is_discarded() || detail.is_discarded()) return std::nullopt;
  return Parts{name, detail};
}

TEST(PageEventScript, CarriesNameAndPayloadAsData) {
  struct Case {
    std::string name;
    json payload;
  };
  const Case cases[] = {
      {"norva:idle", {{"idleSince", 1700000000000}, {"seconds", 300}}},
      {"resumed", nullptr},
      {"quote\"); alert(1); (\"", "\"}));alert(1);//"},
      {"back\\slash\nnew line", {{"text", "</script><script>alert(1)</script>"}}},
      {"line\xE2\x80\xA8separators\xE2\x80\xA9", json::array({"\xE2\x80\xA8", 1.5, true})},
      {"", json::object()},
  };
  for (const auto& c : cases) {
    const std::string script = page_event_script(c.name, c.payload);
    auto parts = read_back(script);
    ASSERT_TRUE(parts) << script;
    EXPECT_EQ(parts->name, c.name) << script;
    EXPECT_EQ(parts->detail, c.payload) << script;
    // Only ASCII, and no raw line breaks: nothing a script parser could read as a line end.
    EXPECT_TRUE(std::all_of(script.begin(), script.end(), [](char ch) {
      return ch >= 0x20 && ch < 0x7f;
    })) << script;
  }
}

TEST(PageEventScript, InvalidUtf8IsReplacedNotThrown) {
  const std::string script = page_event_script("bad\xff", {{"text", "bad\xfe"}});
  auto parts = read_back(script);
  ASSERT_TRUE(parts) << script;
  EXPECT_EQ(parts->name, "bad\xEF\xBF\xBD");
  EXPECT_EQ(parts->detail, (json{{"text", "bad\xEF\xBF\xBD"}}));
}

}  // namespace
}  // namespace norva::shell::common
