/*
 * Tests the command line in two halves: words to a request or a usage error, and a request carried
 * out against a client to an exit status and printed text. FakeClient stands in for the running
 * instance, with answers the test sets and a log of what was asked, so the order of calls can be
 * checked as well as the result. The run helper joins the halves: it parses the words, gives the
 * command temporary files as its output and error streams, and reads both back.
 */
#include "lib/remote/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace norva::remote {
namespace {

using nlohmann::json;
using Words = std::vector<std::string_view>;

// Folds "no command at all" into a usage error, so the tests have one variant to look at. The
// message is one that no case expects, so a command line wrongly taken for a plain start fails its
// test.
std::variant<CliRequest, UsageError> parsed(Words words) {
  auto result = parse_command_line(words);
  if (!result) return UsageError{"<no command>", ""};
  return *result;
}

TEST(CommandLine, StartsTheProgramWithoutACommand) {
  // An empty result means the words hold no command and the program itself should start; --hidden
  // is what the command line passes when it launches the program.
  EXPECT_FALSE(parse_command_line(Words{}));
  EXPECT_FALSE(parse_command_line(Words{"--hidden"}));
}

TEST(CommandLine, ReadsEachCommand) {
  struct Case {
    Words words;
    std::string verb, name;
    StatusFormat format = StatusFormat::Text;
    bool follow = false, help = false;
  };
  // After "--" a word is a name even if it looks like an option, and a lone "-" is a name too.
  // Help needs no task name, so "start --help" parses although "start" alone is refused below.
  const Case cases[] = {
      {{"status"}, "status", ""},
      {{"status", "--format", "waybar"}, "status", "", StatusFormat::Waybar},
      {{"status", "--format=polybar", "--follow"}, "status", "", StatusFormat::Polybar, true},
      {{"status", "--follow", "--format", "json"}, "status", "", StatusFormat::Json, true},
      {{"start", "Write report"}, "start", "Write report"},
      {{"add", "--", "--not-an-option"}, "add", "--not-an-option"},
      {{"done", "-"}, "done", "-"},
      {{"pause"}, "pause", ""},
      {{"toggle"}, "toggle", ""},
      {{"open"}, "open", ""},
      {{"start", "--help"}, "start", "", StatusFormat::Text, false, true},
      {{"--help"}, "", "", StatusFormat::Text, false, true},
      {{"help", "add"}, "add", "", StatusFormat::Text, false, true},
  };
  for (const auto& c : cases) {
    auto result = parsed(c.words);
    // The message is built only when the assertion fails, so std::get does not throw for a request
    // that parsed.
    ASSERT_TRUE(std::holds_alternative<CliRequest>(result))
        << c.words[0] << ": " << std::get<UsageError>(result).message;
    const auto& request = std::get<CliRequest>(result);
    EXPECT_EQ(request.verb, c.verb);
    EXPECT_EQ(request.name, c.name);
    EXPECT_EQ(request.format, c.format);
    EXPECT_EQ(request.follow, c.follow);
    EXPECT_EQ(request.help, c.help);
  }
}

TEST(CommandLine, RefusesWrongCommandLines) {
  struct Case {
    Words words;
    std::string message;
  };
  // Options belong to their command: --follow is known to status but unknown to toggle.
  const Case cases[] = {
      {{"stat"}, "unknown command stat"},
      {{"start"}, "needs a task name"},
      {{"start", "a", "b"}, "takes one name; quote a name with spaces"},
      {{"pause", "x"}, "takes no name"},
      {{"status", "--format"}, "--format needs a value: text, json, waybar or polybar"},
      {{"status", "--format", "xml"}, "unknown format \"xml\": use text, json, waybar or polybar"},
      {{"toggle", "--follow"}, "unknown option --follow"},
      {{"add", "--name=x"}, "unknown option --name=x"},
  };
  for (const auto& c : cases) {
    auto result = parsed(c.words);
    ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << c.words[0];
    EXPECT_EQ(std::get<UsageError>(result).message, c.message);
  }
}

TEST(CommandLine, HelpListsEveryCommandAndExitStatus) {
  const std::string help = help_text("");
  for (const char* word : {"status", "start", "pause", "toggle", "add", "done", "open"}) {
    EXPECT_NE(help.find(std::string("norva ") + word), std::string::npos) << word;
    EXPECT_NE(help_text(word).find("Exit status"), std::string::npos) << word;
  }
  // Each status must stand between two spaces on either side, as in a table row, so a digit
  // elsewhere in the text does not count.
  for (int status = 0; status <= 7; ++status) {
    EXPECT_NE(help.find("  " + std::to_string(status) + "  "), std::string::npos) << status;
  }
}

TEST(CommandLine, OutcomesHaveTheirOwnExitStatus) {
  EXPECT_EQ(exit_for_outcome("ok"), Exit::Ok);
  EXPECT_EQ(exit_for_outcome("unknown"), Exit::UnknownTask);
  EXPECT_EQ(exit_for_outcome("ambiguous"), Exit::Ambiguous);
  EXPECT_EQ(exit_for_outcome("refused"), Exit::Refused);
  EXPECT_EQ(exit_for_outcome("failed"), Exit::Failed);
  // An outcome that is not recognised counts as a failure, not as success.
  EXPECT_EQ(exit_for_outcome(""), Exit::Failed);
}

// A client that records what it was asked and answers as told.
class FakeClient final : public shell::RemoteClient {
 public:
  std::variant<bool, shell::Error> running() override {
    log.push_back("running");
    return running_answer;
  }
  std::optional<shell::Error> launch(const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds) override {
    // at() throws on an empty list, so a launch without arguments fails the test.
    log.push_back("launch " + arguments.at(0));
    // A launch that succeeds leaves the program running, so later questions to this client say so;
    // a test that needs it stopped again must reset the answer.
    if (!launch_error) running_answer = true;
    return launch_error;
  }
  std::variant<json, shell::Error> call(const shell::RemoteCall& call,
                                        std::chrono::milliseconds) override {
    log.push_back("call " + call.action + " " + call.args.dump());
    return call_answer;
  }
  std::variant<json, shell::Error> state() override {
    log.push_back("state");
    return state_answer;
  }
  std::optional<shell::Error> follow(
      std::function<bool(const std::optional<json>&)> changed) override {
    // Plays the prepared states in order and stops as soon as the callback returns false; an empty
    // state stands for no running instance.
    for (const auto& state : states) {
      if (!changed(state)) break;
    }
    return std::nullopt;
  }

  std::vector<std::string> log;
  // The defaults describe a running instance with no task under way that accepts every call, so a
  // test sets only what differs.
  std::variant<bool, shell::Error> running_answer = true;
  std::optional<shell::Error> launch_error;
  std::variant<json, shell::Error> call_answer = json{{"outcome", "ok"}, {"message", "Done."}};
  std::variant<json, shell::Error> state_answer = json{{"running", nullptr}, {"todayMs", 0}};
  std::vector<std::optional<json>> states;
};

struct Printed {
  int status;
  std::string out, err;
};

// Takes over the file: reads it from the start and closes it, after which the temporary file is
// gone.
std::string read_back(std::FILE* file) {
  std::string text;
  std::rewind(file);
  // The character is kept as an int so that a 0xFF byte is not mistaken for the end of the file.
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

Printed run(Words words, FakeClient& client) {
  // Throws if the words are not a valid command, so use it only with command lines that parse.
  auto request = std::get<CliRequest>(parsed(words));
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = run_command_line(request, client, out, err);
  // Braces evaluate from left to right, and the command has already finished writing by then.
  return {status, read_back(out), read_back(err)};
}

TEST(RunCommandLine, StatusWithoutAnInstanceSaysSoAndExits3WithoutStartingOne) {
  FakeClient client;
  client.running_answer = false;
  const auto printed = run({"status", "--format", "waybar"}, client);
  EXPECT_EQ(printed.status, 3);
  EXPECT_EQ(json::parse(printed.out)["class"], "stopped");
  // The one question is whether an instance runs: no launch and no request for the state follow.
  EXPECT_EQ(client.log, std::vector<std::string>{"running"});
}

TEST(RunCommandLine, StatusPrintsTheState) {
  FakeClient client;
  client.state_answer =
      json{{"running", {{"id", "a"}, {"name", "Plan"}, {"focusMs", 61'000}}}, {"todayMs", 61'000}};
  const auto printed = run({"status"}, client);
  EXPECT_EQ(printed.status, 0);
  // 61'000 ms is one minute and one second, printed as 0:01:01.
  EXPECT_EQ(printed.out, "● Plan · 0:01:01 · today 0:01:01\n");
  // An answer without the expected keys is an error with status 1, not a state with nothing
  // running.
  client.state_answer = json{{"odd", true}};
  EXPECT_EQ(run({"status"}, client).status, 1);
}

TEST(RunCommandLine, NoBusIsExit4) {
  FakeClient client;
  client.running_answer = shell::Error{"no session bus"};
  // One command that never starts the program and one that would: both stop at the first question,
  // so the error and the status are the same.
  for (Words words : {Words{"status"}, Words{"start", "x"}}) {
    const auto printed = run(words, client);
    EXPECT_EQ(printed.status, 4);
    EXPECT_EQ(printed.err, "norva: no session bus\n");
  }
}

TEST(RunCommandLine, FollowPrintsALinePerStateAndStopsWhenTheReaderGoes) {
  FakeClient client;
  client.states = {std::nullopt, json{{"running", nullptr}, {"todayMs", 0}}};
  const auto printed = run({"status", "--follow", "--format", "polybar"}, client);
  EXPECT_EQ(printed.status, 0);
  // A state with no instance still prints its line, and following goes on to the next one.
  EXPECT_EQ(printed.out, "Norva is not running\n⏸ 0:00:00\n");
}

TEST(RunCommandLine, OtherCommandsStartTheProgramHiddenThenAct) {
  FakeClient client;
  client.running_answer = false;
  const auto printed = run({"start", "Plan"}, client);
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.out, "Done.\n");
  // The order is the point: ask, launch hidden, then call. The name travels as a JSON argument,
  // not as part of the action.
  EXPECT_EQ(client.log, (std::vector<std::string>{"running", "launch --hidden",
                                                  R"(call start {"name":"Plan"})"}));
  // The first run's launch set this to true; without the reset the second would not launch at all
  // and would miss the error.
  client.running_answer = false;
  client.launch_error = shell::Error{"Norva did not start in time"};
  EXPECT_EQ(run({"pause"}, client).status, 1);
}

TEST(RunCommandLine, TheInstancesAnswerGivesTheExitStatusAndMessage) {
  struct Case {
    std::variant<json, shell::Error> answer;
    int status;
    std::string out, err;
  };
  // Only "ok" with a message prints to the output; all else goes to the error stream with the
  // program's name in front. The escape byte in "bad" becomes a space, so text from an instance
  // cannot steer the terminal. An "ok" without a message counts as unreadable and gives 1, not 0.
  const Case cases[] = {
      {json{{"outcome", "unknown"}, {"message", "No task today is named \"x\"."}}, 5, "",
       "norva: No task today is named \"x\".\n"},
      {json{{"outcome", "ambiguous"}, {"message", "two"}}, 6, "", "norva: two\n"},
      {json{{"outcome", "refused"}, {"message", "bad\x1b[31m"}}, 7, "", "norva: bad [31m\n"},
      {json{{"outcome", "failed"}, {"message", "late"}}, 1, "", "norva: late\n"},
      {json{{"outcome", "ok"}}, 1, "", "norva: Norva's answer cannot be read\n"},
      {shell::Error{"Norva did not answer"}, 1, "", "norva: Norva did not answer\n"},
  };
  for (const auto& c : cases) {
    FakeClient client;
    client.call_answer = c.answer;
    const auto printed = run({"done", "x"}, client);
    EXPECT_EQ(printed.status, c.status);
    EXPECT_EQ(printed.out, c.out);
    EXPECT_EQ(printed.err, c.err);
  }
}

}  // namespace
}  // namespace norva::remote
