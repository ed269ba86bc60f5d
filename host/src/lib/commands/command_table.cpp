/*
 * Declares the page's commands as rows of one constant table: a name, the arguments it takes, when
 * it answers, and the function that does the work. find_command gives the row for a name. The
 * functions read their arguments without testing them, which holds only once check_args has passed
 * the call against the same row. Those set as `handle` get a Call, with the shell, the calling
 * window and the run's shared state; those set as `work` get just the arguments and a time, so
 * what they need must come through these.
 */
#include "lib/commands/command_table.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "lib/away/away.h"
#include "lib/config.h"
#include "lib/data/backups.h"
#include "lib/data/file_checks.h"
#include "lib/data/file_commands.h"
#include "lib/remote/global_keys.h"
#include "lib/start/autostart.h"
#include "lib/start/lifecycle.h"
#include "lib/sync/sync_commands.h"
#include "lib/tray/tray_state.h"

namespace norva {
namespace {

using nlohmann::json;
using shell::CommandError;
using shell::CommandResult;

// For commands with nothing to tell; shared by the handlers, hence const, and copied into the
// result.
const json null_answer = nullptr;

// --- the windows, the tray item and start at login -------------------------------------------

CommandResult quit_app(Call& call, Args&) {
  exit_application(call.shell);
  return null_answer;
}

CommandResult open_main_window(Call& call, Args&) {
  show_main_window(call.shell);
  return null_answer;
}

CommandResult close_popup_window(Call& call, Args&) {
  // A popup that does not exist is no error: there is nothing to hide, and the answer is the same
  // null.
  if (auto* popup = call.shell.window(config::popup_window)) popup->hide();
  return null_answer;
}

CommandResult update_menu_bar_title(Call& call, Args& args) {
  // A reference into `args`, not a copy; it stays good for both calls below because neither
  // touches `args`.
  const auto& title = args.text("title");
  show_tray_title(call.shell, title);
  // The page's title is also its word on whether a timer runs: empty means none does.
  note_timer_running(!title.empty());
  return null_answer;
}

// The pages' running timer and today's total, at the moment they sent it. A running task is
// told whole or not at all.
CommandResult update_timer_state(Call& call, Args& args) {
  // A spec describes one key by itself, so a rule across three keys has to be checked here. All
  // three are required, which is why is_null can be asked without has.
  const bool has_id = !args.is_null("runningId"), has_name = !args.is_null("runningName"),
             has_focus = !args.is_null("runningFocusMs");
  // Comparing the id with the other two is enough to make all three equal. An id with a null name
  // is refused, and so is a focus time without an id.
  if (has_id != has_name || has_id != has_focus) {
    return CommandError{
        "invalid args `runningId` for command `update_timer_state`: runningId, runningName and "
        "runningFocusMs all given or all null"};
  }
  TimerReport report{.today_ms = args.integer("todayFocusMs"),
                     .today_counting = args.boolean("todayCounting")};
  // The three values may be read only in this branch: text and integer throw on a null. Otherwise
  // `running` keeps its default.
  if (has_id) {
    report.running = RunningTask{.id = args.text("runningId"),
                                 .name = args.text("runningName"),
                                 .focus_ms = args.integer("runningFocusMs")};
  }
  call.run.tray_clock.report(call.shell, std::move(report));
  return null_answer;
}

// Start at login, as the page's settings show it: {"enabled": bool}, read back from the file.
CommandResult start_at_login(const std::optional<bool>& wanted) {
  // Both commands need the place first; if it cannot be had, nothing is written.
  auto place = autostart::place_from_environment();
  if (auto* error = std::get_if<shell::Error>(&place)) return CommandError{error->message};
  const auto& where = std::get<autostart::Place>(place);
  // get_start_at_login passes nullopt and skips this step; set_start_at_login passes the wanted
  // state, and a failed write ends the command with its error.
  if (wanted) {
    auto set = autostart::set_enabled(where, autostart::desktop_entry(), *wanted);
    if (auto* error = std::get_if<shell::Error>(&set)) return CommandError{error->message};
  }
  return json{{"enabled", autostart::is_enabled(where.file)}};
}

CommandResult set_away(Call&, Args& args) {
  // The cast loses nothing: away_args lets through only the values of away_thresholds, the largest
  // of which is 30.
  set_away_threshold(static_cast<int>(args.integer("minutes")));
  return null_answer;
}

CommandResult page_drawn(Call& call, Args& args) {
  std::optional<shell::Rgb> background;
  // The key may be left out, and start_up then gets nullopt. When it is given, the Colour form has
  // already put it through parse_hex_colour, so text that does not parse was refused before this.
  if (args.has("background")) background = parse_hex_colour(args.text("background"));
  call.run.start_up.page_drawn(call.shell, call.window, background);
  return null_answer;
}

// --- files ------------------------------------------------------------------------------------

CommandResult save(Call& call, Args& args) {
  // Each text is moved out of `args` rather than copied, which matters for `content`: save_args
  // sets no bound on its length. After this the four keys must not be read again.
  return save_file(call.shell, call.run.files,
                   {.suggested_name = args.take_text("suggestedName"),
                    .filter_name = args.take_text("filterName"),
                    .mime = args.take_text("mime"),
                    .content = args.take_text("content")});
}

CommandResult open(Call& call, Args& args) {
  return open_file(call.shell, call.run.files, args.take_text("filterName"),
                   args.texts("patterns"));
}

// Runs as `work`, so it gets no Call; the time is handed in rather than read here.
shell::Answer backup(Args& args, std::time_t now) {
  std::optional<backups::Cause> cause;
  // A cause left out stays nullopt; one that is given is among backups::cause_names, the choices
  // in backup_args.
  if (args.has("cause")) cause = backups::parse_cause(args.text("cause"));
  // The optional is dereferenced without a test because the Day form has already run the same
  // parse_date on this text. Loosening that form in backup_args would make this undefined
  // behaviour.
  return write_backup(*backups::parse_date(args.text("date")), args.text("content"), cause, now);
}

// --- sync ---------------------------------------------------------------------------------------

CommandResult set_sync(Call& call, Args& args) {
  std::optional<std::string> path;
  // The key must be sent, but may be null, which becomes nullopt. That differs from an optional
  // key, where has is the question to ask.
  if (!args.is_null("path")) path = args.text("path");
  return set_sync_folder(call.shell, call.run.sync_watch, path);
}

shell::Answer sync_read_from(Args& args, std::time_t) {
  // Without an offset the read starts from 0. has must come first, since integer throws on a key
  // that was left out.
  return sync_read(args.text("name"), args.has("offset") ? args.integer("offset") : 0);
}

// --- other programs' requests -------------------------------------------------------------------

CommandResult remote_listening(Call& call, Args&) {
  // Only the main window's page makes other programs' requests.
  if (call.window == config::main_window) call.run.remote.page_listening(call.shell);
  // A call from another window gets this same null and no error, unlike set_global_keys, which
  // refuses one.
  return null_answer;
}

CommandResult remote_answer(Call& call, Args& args) {
  // The outcome is one of remote_outcomes by now; the id has only been checked to be an integer.
  call.run.remote.page_answered(args.integer("id"), args.text("outcome"), args.text("message"));
  return null_answer;
}

CommandResult set_global_keys(Call& call, Args& args) {
  // Settings live in the main window; the popup's page never sets keys.
  if (call.window != config::main_window) return CommandError{"keys are set from the main window"};
  // Turns the page's null into nullopt. Both keys are required by global_keys_args, so is_null
  // finds them and does not throw.
  auto key = [&args](std::string_view name) -> std::optional<std::string> {
    if (args.is_null(name)) return std::nullopt;
    return args.text(name);
  };
  // Both keys go in one call, so a page that changes one must send the other again; null stands
  // for no key.
  return global_keys::apply(call.shell, call.run.remote, key("toggle"), key("popup"));
}

// --- the table --------------------------------------------------------------------------------

constexpr ArgSpec title_args[] = {{.key = "title"}};
// Nullable but still required: the page has to send null for a task that is not running, and
// leaving the key out is refused.
constexpr ArgSpec timer_state_args[] = {
    {.key = "runningId", .nullable = true},
    {.key = "runningName", .nullable = true},
    {.key = "runningFocusMs", .type = ArgType::Integer, .nullable = true},
    {.key = "todayFocusMs", .type = ArgType::Integer},
    {.key = "todayCounting", .type = ArgType::Boolean}};
constexpr ArgSpec enabled_args[] = {{.key = "enabled", .type = ArgType::Boolean}};
// Takes its values from the list in away_detector.h, so a threshold added there is accepted here,
// and named in the refusal, without a change to this line.
constexpr ArgSpec away_args[] = {
    {.key = "minutes", .type = ArgType::Integer, .integers = away_thresholds}};
// May be left out but not sent as null, since it is not nullable.
constexpr ArgSpec drawn_args[] = {
    {.key = "background", .required = false, .form = TextForm::Colour}};
constexpr ArgSpec save_args[] = {
    {.key = "suggestedName"}, {.key = "filterName"}, {.key = "mime"}, {.key = "content"}};
constexpr ArgSpec open_args[] = {{.key = "filterName"},
                                 {.key = "patterns", .type = ArgType::StringList}};
// `content` may be any JSON value, not just a list; it is parsed only to check it, and the text
// itself is what gets written.
constexpr ArgSpec backup_args[] = {
    {.key = "date", .form = TextForm::Day},
    {.key = "content", .form = TextForm::JsonText},
    {.key = "cause", .required = false, .choices = backups::cause_names}};
constexpr ArgSpec name_args[] = {{.key = "name"}};
// The size is tested before the text is parsed as a list, so the limit also bounds the parsing.
constexpr ArgSpec archive_args[] = {
    {.key = "content", .form = TextForm::JsonList, .max_bytes = file_checks::archive_limit_bytes}};
constexpr ArgSpec sync_folder_args[] = {{.key = "path", .nullable = true}};
constexpr ArgSpec sync_name_args[] = {{.key = "name", .max_bytes = sync_name_limit_bytes}};
constexpr ArgSpec sync_read_args[] = {
    {.key = "name", .max_bytes = sync_name_limit_bytes},
    {.key = "offset", .type = ArgType::Integer, .required = false}};
// Shared by sync_append and sync_write, so a changed limit applies to both.
constexpr ArgSpec sync_text_args[] = {{.key = "name", .max_bytes = sync_name_limit_bytes},
                                      {.key = "text", .max_bytes = sync_text_limit_bytes}};

// The order shows in the refusal: expected "ok", "unknown", "ambiguous" or "refused".
constexpr std::string_view remote_outcomes[] = {"ok", "unknown", "ambiguous", "refused"};
// The message may have up to 65536 bytes, and may be empty.
constexpr ArgSpec remote_answer_args[] = {{.key = "id", .type = ArgType::Integer},
                                          {.key = "outcome", .choices = remote_outcomes},
                                          {.key = "message", .max_bytes = 64 * 1024}};

constexpr ArgSpec global_keys_args[] = {
    {.key = "toggle", .max_bytes = global_keys::max_bytes, .nullable = true},
    {.key = "popup", .max_bytes = global_keys::max_bytes, .nullable = true}};

// A row marked OnWorker sets `work`; the others, those that answer after a dialog included, set
// `handle`. `writes` is set on the worker rows that write, append or remove, and left at its
// default on those that list or read. A row without `args` declares none, so check_args passes
// over whatever the page sends with it. The spans point at the constant arrays above, which
// therefore have to outlive the table. Give a new row a name not yet used: find_command stops at
// the first match.
constexpr CommandSpec table[] = {
    {.name = "quit_app", .handle = quit_app},
    {.name = "open_main_window", .handle = open_main_window},
    {.name = "close_popup_window", .handle = close_popup_window},
    {.name = "update_menu_bar_title", .args = title_args, .handle = update_menu_bar_title},
    {.name = "update_timer_state", .args = timer_state_args, .handle = update_timer_state},
    {.name = "get_start_at_login",
     .handle = [](Call&, Args&) { return start_at_login(std::nullopt); }},
    {.name = "set_start_at_login",
     .args = enabled_args,
     .handle = [](Call&, Args& args) { return start_at_login(args.boolean("enabled")); }},
    {.name = "set_away_threshold", .args = away_args, .handle = set_away},
    {.name = "take_restore_notice",
     .handle = [](Call& call, Args&) -> CommandResult { return call.run.restore_notice.take(); }},
    {.name = "get_start_copy",
     .handle = [](Call& call, Args&) -> CommandResult { return call.run.restore_notice.kept(); }},
    {.name = "page_drawn", .args = drawn_args, .handle = page_drawn},
    {.name = "save_file", .args = save_args, .answers = Answers::AfterDialog, .handle = save},
    {.name = "open_file", .args = open_args, .answers = Answers::AfterDialog, .handle = open},
    {.name = "write_backup",
     .args = backup_args,
     .answers = Answers::OnWorker,
     .work = backup,
     .writes = true},
    {.name = "list_backups",
     .answers = Answers::OnWorker,
     .work = [](Args&, std::time_t) { return list_backups(); }},
    {.name = "read_backup",
     .args = name_args,
     .answers = Answers::OnWorker,
     .work = [](Args& args, std::time_t) { return read_backup(args.text("name")); }},
    {.name = "read_archive",
     .answers = Answers::OnWorker,
     .work = [](Args&, std::time_t) { return read_archive(); }},
    {.name = "write_archive",
     .args = archive_args,
     .answers = Answers::OnWorker,
     .work = [](Args& args, std::time_t) { return write_archive(args.text("content")); },
     .writes = true},
    {.name = "choose_sync_folder",
     .answers = Answers::AfterDialog,
     .handle = [](Call& call, Args&) { return choose_sync_folder(call.shell); }},
    {.name = "set_sync_folder", .args = sync_folder_args, .handle = set_sync},
    {.name = "sync_list",
     .answers = Answers::OnWorker,
     .work = [](Args&, std::time_t) { return sync_list(); }},
    {.name = "sync_read",
     .args = sync_read_args,
     .answers = Answers::OnWorker,
     .work = sync_read_from},
    {.name = "sync_append",
     .args = sync_text_args,
     .answers = Answers::OnWorker,
     .work = [](Args& args,
                std::time_t) { return sync_append(args.text("name"), args.text("text")); },
     .writes = true},
    {.name = "sync_write",
     .args = sync_text_args,
     .answers = Answers::OnWorker,
     .work = [](Args& args,
                std::time_t) { return sync_write(args.text("name"), args.text("text")); },
     .writes = true},
    {.name = "sync_remove",
     .args = sync_name_args,
     .answers = Answers::OnWorker,
     .work = [](Args& args, std::time_t) { return sync_remove(args.text("name")); },
     .writes = true},
    {.name = "remote_listening", .handle = remote_listening},
    {.name = "remote_answer", .args = remote_answer_args, .handle = remote_answer},
    {.name = "set_global_keys", .args = global_keys_args, .handle = set_global_keys},
};

}  // namespace

// The span stays good for the whole run, since the table is static.
std::span<const CommandSpec> command_table() { return table; }

// Names must match exactly, case included. An unknown name gives nullptr, which the caller has to
// test; a found row may be kept, as it points into the static table.
const CommandSpec* find_command(std::string_view name) {
  const auto* found =
      std::find_if(std::begin(table), std::end(table),
                   [&](const CommandSpec& declared) { return declared.name == name; });
  return found == std::end(table) ? nullptr : found;
}

}  // namespace norva
