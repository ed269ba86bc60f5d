/*
 * Drives the away detector with scripted steps on a fake clock and compares the absences it
 * reports. `run` feeds a case's steps to a fresh detector and gathers the stretches that come
 * back; `seen` turns them into seconds from the start of the fake clock, to match the expected
 * ones. Three clocks are simulated because a sleep without signals shows as the boot clock gaining
 * on the monotonic one, while the wall clock dates the result and may be set at any moment. The
 * remaining tests call the detector directly for ids, poll periods and scaled timing.
 */
#include "lib/away/away_detector.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace norva {
namespace {

using std::chrono::milliseconds;

// A fake clock in seconds: `t` on the clock that runs through a sleep; the monotonic clock is
// behind it by the time spent asleep so far (`slept`), as Linux's is; the wall clock is ahead
// of it by the steps it was set by so far (`stepped`).
constexpr std::int64_t wall_base = 1'700'000'000'000;
// The boot clock starts 600 s ahead of the monotonic one, as if the computer had slept before.
// That lead must not be reported as a sleep; what counts is how the difference changes between
// polls.
constexpr std::int64_t monotonic_base = 5'000'000;
constexpr std::int64_t boot_base = 5'600'000;

// For example at(3630, 3600) puts the boot clock 3630 s past its base and the monotonic clock 30 s
// past its own: 3600 s were spent asleep.
shell::Instant at(double t, double slept = 0, double stepped = 0) {
  return {.wall_ms = wall_base + static_cast<std::int64_t>((t + stepped) * 1000),
          .monotonic_ms = monotonic_base + static_cast<std::int64_t>((t - slept) * 1000),
          .boot_ms = boot_base + static_cast<std::int64_t>(t * 1000)};
}

// One event for the detector. Which fields count depends on the kind: `run` reads `minutes` for
// Threshold, and `signals` and `stepped` for Clocks; a value set for another kind has no effect.
struct Step {
  enum Kind { Timer, Threshold, Idle, Clocks, Sleep, Lock } kind;
  double t = 0;
  double slept = 0;
  double idle = -1;  // seconds; negative: no idle time with the change
  bool on = false;
  bool signals = false;
  int minutes = 0;
  double stepped = 0;
};

Step timer(bool on) { return {.kind = Step::Timer, .on = on}; }
// Zero minutes turns the watch off.
Step threshold(int minutes) { return {.kind = Step::Threshold, .minutes = minutes}; }
// `seconds` is the time since the last input, so idle(315, 305) means that the last input came at
// 10 s.
Step idle(double t, double seconds, double slept = 0) {
  return {.kind = Step::Idle, .t = t, .slept = slept, .idle = seconds};
}
// `signals` tells the detector that sleeps are announced to it, in which case a drift between the
// clocks is not reported as one.
Step clocks(double t, double slept, bool signals = false) {
  return {.kind = Step::Clocks, .t = t, .slept = slept, .signals = signals};
}
// A poll after the wall clock was set `stepped` seconds away from where it ran.
Step stepped_clocks(double t, double slept, double stepped) {
  return {.kind = Step::Clocks, .t = t, .slept = slept, .stepped = stepped};
}
// The idle time that comes with the change can reveal an absence no poll has seen yet: sleep(true,
// 420, 0, 400) puts the last input at 20 s, already 400 s back.
Step sleep(bool on, double t, double slept = 0, double idle_seconds = -1) {
  return {.kind = Step::Sleep, .t = t, .slept = slept, .idle = idle_seconds, .on = on};
}
Step lock(bool on, double t, double slept = 0, double idle_seconds = -1) {
  return {.kind = Step::Lock, .t = t, .slept = slept, .idle = idle_seconds, .on = on};
}

// An absence in seconds from wall_base. The cases use whole seconds, which a double holds exactly,
// so plain equality is enough.
struct Seen {
  double since;
  double until;
  AwayReason reason;
  bool operator==(const Seen&) const = default;
};

// Lets a failed comparison print the absences in a readable form.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << "{" << seen.since << ", " << seen.until << ", " << away_reason_name(seen.reason)
             << "}";
}

// Absences are gathered in the order they end: a step that ends none returns an empty optional.
// One still open after the last step does not appear in the result.
std::vector<AwayStretch> run(const std::vector<Step>& steps) {
  AwayDetector detector;
  std::vector<AwayStretch> reported;
  for (const Step& step : steps) {
    // No idle time and an idle time of zero are different inputs: zero says that there was an
    // input just now, while an empty value says nothing about it.
    const shell::IdleTime idle_ms =
        step.idle < 0 ? shell::IdleTime{} : static_cast<std::uint64_t>(step.idle * 1000);
    std::optional<AwayStretch> stretch;
    switch (step.kind) {
      case Step::Timer:
        detector.set_timer_running(step.on);
        break;
      case Step::Threshold:
        detector.set_threshold(step.minutes);
        break;
      case Step::Idle:
        // The idle time is used without a check here, so an Idle step needs `seconds` of zero or
        // more.
        stretch = detector.idle(*idle_ms, at(step.t, step.slept));
        break;
      case Step::Clocks:
        stretch = detector.clocks(at(step.t, step.slept, step.stepped), step.signals);
        break;
      case Step::Sleep:
        stretch = detector.sleep(step.on, at(step.t, step.slept), idle_ms);
        break;
      case Step::Lock:
        stretch = detector.lock(step.on, at(step.t, step.slept), idle_ms);
        break;
    }
    if (stretch) reported.push_back(*stretch);
  }
  return reported;
}

// The times are wall-clock times, so a step of the clock stays in them: an absence reported 30 s
// in, after the clock was set 3600 s ahead, reads as 3630.
std::vector<Seen> seen(const std::vector<AwayStretch>& stretches) {
  std::vector<Seen> out;
  for (const auto& s : stretches) {
    out.push_back({static_cast<double>(s.since_ms - wall_base) / 1000,
                   static_cast<double>(s.until_ms - wall_base) / 1000, s.reason});
  }
  return out;
}

// An idle absence starts at the last input before it and ends at the input that breaks it. With
// idle(315, 305) and then idle(1001, 1) that is 315 - 305 = 10 and 1001 - 1 = 1000. After a resume
// the start cannot lie before the resume: woken at 200 s, an idle time of 340 s at 450 s counts as
// 250 s and is too short, while at 520 s it counts as 320 s and is away since 200.
struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<Seen> expected;
};

constexpr auto Idle = AwayReason::Idle;
constexpr auto Sleep = AwayReason::Sleep;
constexpr auto Locked = AwayReason::Locked;

// The threshold is the default 5 minutes (300 s) unless a case sets it.
const Case cases[] = {
    {"idle past the threshold lasts from the last input to the next one",
     {timer(true), idle(290, 290), idle(315, 305), idle(1000, 990), idle(1001, 1)},
     {{10, 1000, Idle}}},
    {"idle shorter than the threshold is not away",
     {timer(true), idle(299, 299), idle(300, 0)},
     {}},
    {"no timer ran: neither idle nor a sleep is reported",
     {idle(400, 400), idle(401, 0), sleep(true, 500), sleep(false, 4000, 3500)},
     {}},
    {"off: neither idle nor a sleep is reported",
     {timer(true), threshold(0), idle(400, 400), idle(401, 0), sleep(true, 500),
      sleep(false, 4000, 3500)},
     {}},
    {"a longer threshold waits longer",
     {timer(true), threshold(10), idle(500, 500), idle(501, 0), idle(700, 650), idle(701, 0)},
     {{50, 701, Idle}}},
    {"turned off during an absence, it is forgotten",
     {timer(true), idle(400, 400), threshold(0), threshold(5), idle(401, 0)},
     {}},
    {"a sleep lasts from the moment before it to the resume",
     {timer(true), sleep(true, 100, 0, 5), sleep(false, 3700, 3600)},
     {{100, 3700, Sleep}}},
    {"a sleep shorter than the threshold is not away",
     {timer(true), sleep(true, 100), sleep(false, 160, 60)},
     {}},
    {"idle running into a sleep is one absence, from the last input to the next",
     {timer(true), idle(400, 350), sleep(true, 500, 0, 450), sleep(false, 4100, 3600),
      // X's idle time stands still while asleep, as the monotonic clock does.
      idle(4102, 452, 3600), idle(4110, 2, 3600)},
     {{50, 4108, Idle}}},
    {"idle past the threshold when the sleep begins counts though no poll saw it yet",
     {timer(true), idle(100, 100), sleep(true, 420, 0, 400), sleep(false, 1420, 1000),
      idle(1425, 1, 1000)},
     {{20, 1424, Idle}}},
    {"idle under the threshold before a sleep is not part of it",
     {timer(true), sleep(true, 200, 0, 120), sleep(false, 2200, 2000)},
     {{200, 2200, Sleep}}},
    {"an input just before the sleep ends the idle absence; the sleep is another",
     {timer(true), idle(400, 400), sleep(true, 500, 0, 2), sleep(false, 1500, 1000)},
     {{0, 498, Idle}, {500, 1500, Sleep}}},
    {"after a resume, idle time counts from the resume",
     {timer(true), sleep(true, 100), sleep(false, 200, 100), idle(450, 340, 100),
      idle(520, 410, 100), idle(600, 0, 100)},
     {{200, 600, Idle}}},
    {"a locked screen lasts from the lock to the unlock; typing the password changes nothing",
     {timer(true), lock(true, 100, 0, 3), idle(700, 1), lock(false, 800, 0, 0)},
     {{100, 800, Locked}}},
    {"a screen locked after a long idle keeps the idle's start and ends at the unlock",
     {timer(true), idle(320, 310), lock(true, 330, 0, 320), idle(900, 1), lock(false, 905)},
     {{10, 905, Idle}}},
    {"a lock that outlasts a sleep ends at the unlock",
     {timer(true), lock(true, 100), sleep(true, 101), sleep(false, 5000, 4899),
      lock(false, 5010, 4899)},
     {{100, 5010, Locked}}},
    {"a lock told twice (by two services) is one absence",
     {timer(true), lock(true, 100), lock(true, 150), lock(false, 500), lock(false, 501)},
     {{100, 500, Locked}}},
    {"an unlock or a resume with nothing begun is passed over",
     {timer(true), lock(false, 500), sleep(false, 900, 100)},
     {}},
    {"a timer started during the absence counts",
     {lock(true, 100), timer(true), lock(false, 800)},
     {{100, 800, Locked}}},
    {"without sleep signals, the clocks drifting apart are a sleep of that length",
     {timer(true), clocks(0, 0), clocks(15, 0), clocks(3630, 3600)},
     {{30, 3630, Sleep}}},
    {"with sleep signals, the clocks are not taken for a sleep",
     {timer(true), clocks(0, 0, true), clocks(15, 0, true), clocks(3630, 3600, true)},
     {}},
    {"a drift of a second is no sleep", {timer(true), clocks(0, 0), clocks(15, 1)}, {}},
    {"clocks are compared only between polls that follow each other",
     {timer(true), clocks(0, 0), timer(false), timer(true), clocks(4000, 3900)},
     {}},
    {"the wall clock set an hour ahead between two polls is no sleep",
     {timer(true), clocks(0, 0), clocks(15, 0), stepped_clocks(30, 0, 3600),
      stepped_clocks(45, 0, 3600)},
     {}},
    {"a large step of time sync, ahead or back, is no sleep",
     {timer(true), clocks(0, 0), stepped_clocks(15, 0, 400), stepped_clocks(30, 0, -200)},
     {}},
    {"a sleep across a wall-clock step lasts as long as the computer slept, up to the poll",
     {timer(true), clocks(0, 0), stepped_clocks(3615, 3600, 900)},
     {{915, 4515, Sleep}}},
    {"after a step, a later sleep is still told",
     {timer(true), clocks(0, 0), stepped_clocks(15, 0, 3600), stepped_clocks(1830, 1800, 3600)},
     {{3630, 5430, Sleep}}},
    {"an idle absence through a sleep the clocks tell keeps the idle's start",
     {timer(true), clocks(0, 0), idle(400, 390), clocks(401, 0), clocks(4000, 3590),
      idle(4001, 401, 3590), idle(4005, 1, 3590)},
     {{10, 4004, Idle}}},
};

// Without signals, a sleep is as long as the boot clock gained on the monotonic one, and it ends
// at the poll that notices it. From clocks(15, 0) to clocks(3630, 3600) the boot clock runs 3615 s
// and the monotonic one 15 s, so 3600 s were slept, from 30 to 3630. If the wall clock was also
// set 900 s ahead, the poll at 3615 s reads 4515, and the sleep is dated from 4515 - 3600 = 915.
TEST(AwayDetector, TurnsReadingsIntoAbsences) {
  for (const Case& c : cases) {
    EXPECT_EQ(seen(run(c.steps)), c.expected) << c.name;
  }
}

TEST(AwayDetector, EachAbsenceHasItsOwnId) {
  // Two absences with the same start and reason still differ.
  const auto reported = run({timer(true), lock(true, 100), lock(false, 500), lock(true, 100),
                             lock(false, 600), idle(1000, 400), idle(1001, 0)});
  // The last absence is an idle one: 400 s without input at 1000 s reach back to 600 s, where the
  // second lock ended. Without exactly three reports the count of ids below would prove nothing.
  ASSERT_EQ(reported.size(), 3u);
  std::set<std::string> ids;
  for (const auto& stretch : reported) ids.insert(stretch.id);
  EXPECT_EQ(ids.size(), 3u);
}

TEST(AwayDetector, PollsOnlyWhileATimerRunsAndOftenWhileAway) {
  AwayDetector detector;
  // Zero means that there is nothing to poll for.
  EXPECT_EQ(detector.poll_period(), milliseconds{0});
  detector.set_timer_running(true);
  EXPECT_EQ(detector.poll_period(), milliseconds{15'000});
  // 400 s is past the default threshold of 300 s, so an absence is now open. Polls come each
  // second instead of every 15, which dates the return more closely.
  detector.idle(400'000, at(400));
  EXPECT_EQ(detector.poll_period(), milliseconds{1'000});
  // The timer stopping does not stop the watch for the return.
  detector.set_timer_running(false);
  EXPECT_EQ(detector.poll_period(), milliseconds{1'000});
  // The input closes the absence, and with no timer running there is nothing left to watch.
  EXPECT_TRUE(detector.idle(0, at(401)).has_value());
  EXPECT_EQ(detector.poll_period(), milliseconds{0});
  detector.set_timer_running(true);
  // A threshold of zero stops the polls even while a timer runs.
  detector.set_threshold(0);
  EXPECT_EQ(detector.poll_period(), milliseconds{0});
}

TEST(AwayDetector, ScaledTimingShortensTheMinuteAndThePolls) {
  // A minute lasts one second here, and the polls shrink by the same factor of 60, from 15,000 ms
  // to 250.
  const AwayTiming timing = scaled_away_timing(1);
  EXPECT_EQ(timing.minute_ms, 1'000);
  EXPECT_EQ(timing.poll_ms, 250);
  AwayDetector detector(timing);
  detector.set_timer_running(true);
  // The default threshold of 5 minutes is now 5,000 ms, so 4,900 falls short of it and 5,100
  // passes it. The absence is handed out when the input at 12 s ends it, not when the threshold is
  // crossed.
  EXPECT_FALSE(detector.idle(4'900, at(10)).has_value());
  detector.idle(5'100, at(11));
  EXPECT_TRUE(detector.idle(0, at(12)).has_value());
}

}  // namespace
}  // namespace norva
