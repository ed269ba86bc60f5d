import { describe, expect, it } from "vitest";
import fixture from "./menu-bar-title-cases.json";
import { menuBarTitle, timerState } from "./menu-bar-title";
import { computeTodaySummary } from "./store/analytics";
import { makeTask } from "./store/test-tasks";
import { getTotalFocusSeconds, getTodayKey } from "./store/time";

// 10:00 local on an ordinary day.
const SENT = new Date(2025, 5, 15, 10).getTime();
const TODAY = "2025-06-15";

describe("menuBarTitle", () => {
  // The same cases hold the host's tray clock, which counts on from what the page told it.
  it.each(fixture.cases)("$what", ({ name, totalFocusSeconds, liveMs, laterMs, title }) => {
    const task = makeTask({
      id: "t",
      name,
      date: TODAY,
      totalFocusTime: totalFocusSeconds,
      isRunning: true,
      startedAt: SENT - liveMs,
    });
    expect(menuBarTitle([task], SENT + laterMs)).toBe(title);
  });
});

describe("timerState", () => {
  const runningToday = makeTask({
    id: "run",
    name: "Write",
    date: TODAY,
    totalFocusTime: 100,
    isRunning: true,
    startedAt: SENT - 2_500,
  });
  const doneToday = makeTask({ id: "done", date: TODAY, totalFocusTime: 40, completed: true });
  const yesterday = makeTask({ id: "old", date: "2025-06-14", totalFocusTime: 999 });

  it.each([
    {
      what: "nothing runs",
      tasks: [doneToday, yesterday],
      state: {
        runningId: null,
        runningName: null,
        runningFocusMs: null,
        todayFocusMs: 40_000,
        todayCounting: false,
      },
    },
    {
      what: "a run of today's counts in today's total",
      tasks: [yesterday, runningToday, doneToday],
      state: {
        runningId: "run",
        runningName: "Write",
        runningFocusMs: 102_500,
        todayFocusMs: 142_500,
        todayCounting: true,
      },
    },
    {
      what: "a run left going from yesterday is not today's",
      tasks: [{ ...runningToday, date: "2025-06-14" }, doneToday],
      state: {
        runningId: "run",
        runningName: "Write",
        runningFocusMs: 102_500,
        todayFocusMs: 40_000,
        todayCounting: false,
      },
    },
  ])("$what", ({ tasks, state }) => {
    expect(timerState(tasks, SENT)).toEqual(state);
  });

  it("counts in whole seconds what the title and the summary show, at any later moment", () => {
    const tasks = [runningToday, doneToday, yesterday];
    const sent = timerState(tasks, SENT);
    for (const later of [0, 499, 500, 1_000, 86_400_000]) {
      const now = SENT + later;
      const focus = Math.floor((sent.runningFocusMs! + later) / 1000);
      expect(focus).toBe(getTotalFocusSeconds(runningToday, now));
      const today = Math.floor((sent.todayFocusMs + (sent.todayCounting ? later : 0)) / 1000);
      // The summary of the day the state was sent on.
      expect(today).toBe(computeTodaySummary(tasks, now, getTodayKey(SENT)).totalSeconds);
    }
  });
});
