/*
 * Checks the two gates between a page and the host: parsing the text of a command message, and
 * deciding whether an address belongs to the app. A message parses to a CommandCall or to an error
 * string, and an address check takes the address and the origin and gives a plain yes or no.
 */
#include "shell/common/bridge_message.h"

#include <gtest/gtest.h>

namespace norva::shell::common {
namespace {

TEST(ParseCommandMessage, ReadsNameAndArguments) {
  auto parsed =
      parse_command_message(R"({"command":"update_menu_bar_title","args":{"title":"x"}})");
  auto* call = std::get_if<CommandCall>(&parsed);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->name, "update_menu_bar_title");
  EXPECT_EQ(call->args, (nlohmann::json{{"title", "x"}}));
}

TEST(ParseCommandMessage, MissingOrNullArgumentsAreAnEmptyObject) {
  // The handler may then look up keys without first asking whether there were arguments.
  for (const char* text : {R"({"command":"quit_app"})", R"({"command":"quit_app","args":null})"}) {
    auto parsed = parse_command_message(text);
    auto* call = std::get_if<CommandCall>(&parsed);
    ASSERT_NE(call, nullptr) << text;
    EXPECT_TRUE(call->args.is_object() && call->args.empty()) << text;
  }
}

TEST(ParseCommandMessage, MalformedMessagesAreErrorsNotCrashes) {
  // 100,000 nested lists, alone and inside the arguments, would exhaust the stack of a parser that
  // recurses without a limit.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string cases[] = {"",
                               "null",
                               "\"quit_app\"",
                               "[\"quit_app\"]",
                               "{",
                               "{\"command\":5}",
                               "{\"command\":null}",
                               "{\"args\":{}}",
                               "{\"command\":\"quit_app\",\"args\":[1]}",
                               "{\"command\":\"quit_app\",\"args\":\"x\"}",
                               "{\"command\":\"\xff\xfe\"}",
                               deep,
                               "{\"command\":\"quit_app\",\"args\":" + deep + "}"};
  for (const auto& text : cases) {
    auto parsed = parse_command_message(text);
    // Only the first 40 characters are printed, as the nested cases run to 200,000 and more.
    EXPECT_TRUE(std::holds_alternative<std::string>(parsed)) << text.substr(0, 40);
  }
}

TEST(IsAppAddress, AcceptsOnlyTheOriginItself) {
  const std::string_view origin = "norva://localhost";
  struct Case {
    const char* uri;
    bool expected;
  };
  // Starting with the origin is not enough: what follows it must be nothing, a slash or a question
  // mark, so "localhostx" and "localhost.evil.example" are other hosts.
  const Case cases[] = {
      {"norva://localhost/", true},
      {"norva://localhost/index.html?mode=popup", true},
      {"norva://localhost", true},
      {"norva://localhost?x", true},
      {"norva://localhost.evil.example/", false},
      {"norva://localhostx/", false},
      {"norva://other/", false},
      {"https://localhost/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_address(c.uri, origin), c.expected) << c.uri;
  // Port 14200 begins with the digits of port 1420, so a bare prefix comparison would accept it.
  EXPECT_FALSE(is_app_address("http://localhost:14200/", "http://localhost:1420"));
  EXPECT_TRUE(is_app_address("http://localhost:1420/index.html", "http://localhost:1420"));
}

}  // namespace
}  // namespace norva::shell::common
