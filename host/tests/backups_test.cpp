#include "lib/data/backups.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace norva {
namespace {

using namespace std::chrono;
using Names = std::vector<std::string>;

backups::Date date(int y, unsigned m, unsigned d) { return year{y} / month{m} / day{d}; }

TEST(BackupNames, OnlyExactNamesOfRealDaysAreBackups) {
  struct Case {
    std::string name;
    bool backup;
  };
  const Case cases[] = {
      {"tasks-2026-12-14.json", true},
      {"tasks-2024-02-29.json", true},  // a leap day
      {"tasks-2023-02-29.json", false},
      {"tasks-2026-13-01.json", false},
      {"tasks-2026-04-31.json", false},
      {"tasks-2026-00-10.json", false},
      {"tasks-2026-1-14.json", false},
      {"tasks-26-12-14.json", false},
      {"tasks-+026-12-14.json", false},
      {"tasks-2026-12-14.JSON", false},
      {"Tasks-2026-12-14.json", false},
      {"tasks-2026-12-14.json.tmp", false},
      {".tasks-2026-12-14.json", false},
      {"tasks-2026-12-14 .json", false},
      {"../tasks-2026-12-14.json", false},
      {"/tmp/tasks-2026-12-14.json", false},
      {"backups/tasks-2026-12-14.json", false},
      {std::string("tasks-2026-12-14.json\0", 22), false},
      {"tasks-\xEF\xBC\x92"
       "026-12-14.json",
       false},  // a full-width digit
      {"", false},
      // Copies taken before an action.
      {"tasks-2026-12-14-110500-clear.json", true},
      {"tasks-2026-12-14-235959-merge-12.json", true},
      {"tasks-2026-12-14-110500-replace-2.json", true},
      {"tasks-2026-12-14-240000-clear.json", false},
      {"tasks-2026-12-14-116000-clear.json", false},
      {"tasks-2026-12-14-11050-clear.json", false},
      {"tasks-2026-12-14-110500-rename.json", false},
      {"tasks-2026-12-14-110500-clear-1.json", false},
      {"tasks-2026-12-14-110500-clear-02.json", false},
      {"tasks-2026-12-14-110500-clear-.json", false},
      {"tasks-2026-12-14-110500-.json", false},
      {"tasks-2026-12-14-110500-clear/x.json", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backups::date_of(c.name).has_value(), c.backup) << c.name;
  }
  const auto copy = backups::parse_name("tasks-2026-12-14-110500-clear-3.json");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->time, (backups::TimeOfDay{11, 5, 0}));
  EXPECT_EQ(copy->cause, backups::Cause::Clear);
  EXPECT_EQ(backups::file_name(*copy), "tasks-2026-12-14-110500-clear-3.json");
  EXPECT_EQ(backups::date_of("tasks-2026-12-14.json"), date(2026, 12, 14));
  EXPECT_EQ(backups::file_name(date(2026, 1, 5)), "tasks-2026-01-05.json");
  EXPECT_EQ(backups::file_name(date(987, 1, 5)), "tasks-0987-01-05.json");
}

TEST(BackupPruning, KeepsTwoWeeksAndTheNewestOfEachOfTheTwelveMonthsBefore) {
  struct Case {
    backups::Date today;
    Names names;
    Names deleted;
  };
  const Names foreign = {"notes.txt", "tasks-2026-02-30.json", "tasks-2019-01-01.json.tmp"};
  const Case cases[] = {
      {date(2026, 3, 20),
       {"tasks-2026-03-21.json",                           // after today: the clock went back; kept
        "tasks-2026-03-20.json", "tasks-2026-03-07.json",  // today and 13 days before
        "tasks-2026-03-06.json",                           // 14 days before, in this month: gone
        "tasks-2026-02-28.json", "tasks-2026-02-27.json",  // the newest of February stays
        "tasks-2026-01-05.json",                           // January's only one
        "tasks-2025-12-31.json", "tasks-2025-12-01.json",  // across the year's end
        "tasks-2025-03-02.json",                           // twelve months before
        "tasks-2025-02-28.json"},                          // thirteen months before
       {"tasks-2025-02-28.json", "tasks-2025-12-01.json", "tasks-2026-02-27.json",
        "tasks-2026-03-06.json"}},
      // Two weeks reach into the month before: only its newest is kept beyond them.
      {date(2026, 3, 5),
       {"tasks-2026-03-05.json", "tasks-2026-02-20.json", "tasks-2026-02-19.json",
        "tasks-2026-02-01.json"},
       {"tasks-2026-02-01.json", "tasks-2026-02-19.json"}},
      {date(2026, 3, 5), {}, {}},
      // Copies before actions go with their day.
      {date(2026, 3, 20),
       {"tasks-2026-03-20-101010-clear.json", "tasks-2026-03-01.json",
        "tasks-2026-03-01-120000-merge.json", "tasks-2026-02-10-080000-replace.json",
        "tasks-2026-02-10.json", "tasks-2026-02-09-090000-clear.json"},
       {"tasks-2026-02-09-090000-clear.json", "tasks-2026-03-01.json",
        "tasks-2026-03-01-120000-merge.json"}},
      // A date far past the newest backup (a clock set ahead) deletes nothing.
      {date(2027, 4, 20), {"tasks-2026-03-20.json", "tasks-2026-01-01.json"}, {}},
      {date(2026, 4, 4), {"tasks-2026-03-20.json", "tasks-2026-03-01.json"}, {}},
      {date(2026, 4, 2),
       {"tasks-2026-03-19.json", "tasks-2026-03-18.json"},
       {"tasks-2026-03-18.json"}},
  };
  for (const auto& c : cases) {
    Names names = c.names;
    names.insert(names.end(), foreign.begin(), foreign.end());
    std::reverse(names.begin(), names.end());  // a folder lists in no particular order
    EXPECT_EQ(backups::to_delete(names, c.today), c.deleted)
        << backups::format_date(c.today) << " with " << c.names.size() << " backups";
  }
}

TEST(BackupTaskCount, CountsAnExportOrABareListAndNothingElse) {
  struct Case {
    std::string text;
    std::optional<std::size_t> count;
  };
  const Case cases[] = {
      {R"({"format":"norva-tasks","version":1,"exportedAt":"x","tasks":[{},{},{}]})", 3},
      {R"([{"id":"a"},{"id":"b"}])", 2},
      {"[]", 0},
      {R"({"format":"norva-tasks","tasks":{}})", std::nullopt},
      {R"({"format":"norva-tasks"})", std::nullopt},
      {R"("tasks")", std::nullopt},
      {R"([{"id":"a"})", std::nullopt},  // cut short
      {"", std::nullopt},
      // Only the elements of the list itself count, not what they hold.
      {R"([[1,2],{"tasks":[1,2,3]},[],"x"])", 4},
      {R"({"tasks":[[1],[2,[3,4]],{"tasks":[5]}],"other":[1,2,3,4,5]})", 3},
      {R"({"other":[1,2],"tasks":[1]})", 1},
      {R"({"meta":{"tasks":[1,2]}})", std::nullopt},
      // Of two "tasks", the last one is the list, as when the whole document is built.
      {R"({"tasks":[1],"tasks":[1,2]})", 2},
      {R"({"tasks":[1,2],"tasks":{}})", std::nullopt},
      {R"([1,2] [3])", std::nullopt},  // more after the list
      {R"({"tasks":[1,2]} x)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(backups::task_count(c.text), c.count) << c.text;
}

}  // namespace
}  // namespace norva
