import { describe, expect, it } from "vitest";
import type { Task } from "./task";
import {
  formatDateLabel,
  formatDuration,
  getLiveElapsedSeconds,
  getTodayKey,
  getTotalFocusSeconds,
  getYesterdayKey,
  isValidDateKey,
  parseDateKey,
  stopTaskTimer,
  toDateKey,
} from "./time";
import { makeTask } from "./test-tasks";

const T0 = Date.UTC(2025, 5, 1, 12);

const task = (overrides: Partial<Task> = {}) => makeTask({ id: "a", ...overrides });

/** Epoch ms of a local wall-clock time in the test time zone. */
const local = (y: number, m: number, d: number, h = 0, min = 0) =>
  new Date(y, m - 1, d, h, min).getTime();

describe("the test time zone", () => {
  it("changes its offset across a daylight-saving date", () => {
    // Guards every DST case below: under UTC they would pass without proving anything.
    expect(new Date(2025, 0, 15).getTimezoneOffset()).toBe(300);
    expect(new Date(2025, 6, 15).getTimezoneOffset()).toBe(240);
  });
});

describe("formatDuration", () => {
  it.each([
    [0, "00:00:00"],
    [59, "00:00:59"],
    [60, "00:01:00"],
    [3600, "01:00:00"],
    [86399, "23:59:59"],
    [90000, "25:00:00"],
    [360000, "100:00:00"],
    [61.9, "00:01:01"],
    [-5, "00:00:00"],
    [Number.NaN, "00:00:00"],
  ])("%s s is %s", (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });
});

describe("getLiveElapsedSeconds and getTotalFocusSeconds", () => {
  it.each([
    ["999 ms into a run", task({ isRunning: true, startedAt: T0 }), T0 + 999, 0],
    ["1000 ms into a run", task({ isRunning: true, startedAt: T0 }), T0 + 1000, 1],
    ["61.5 s into a run", task({ isRunning: true, startedAt: T0 }), T0 + 61_500, 61],
    ["a clock behind startedAt", task({ isRunning: true, startedAt: T0 }), T0 - 5000, 0],
    ["running without startedAt", task({ isRunning: true, startedAt: null }), T0, 0],
    ["stopped with a stale startedAt", task({ isRunning: false, startedAt: T0 - 9000 }), T0, 0],
  ])("%s gives %i live seconds", (_label, subject, now, seconds) => {
    expect(getLiveElapsedSeconds(subject, now)).toBe(seconds);
    expect(getTotalFocusSeconds({ ...subject, totalFocusTime: 3600 }, now)).toBe(3600 + seconds);
  });
});

describe("stopTaskTimer", () => {
  const running = task({
    totalFocusTime: 10,
    isRunning: true,
    startedAt: T0,
    focusIntervals: [{ start: T0 - 20_000, end: T0 - 10_000 }],
  });

  it.each([
    ["at exactly startedAt", running, T0, 10, []],
    ["with startedAt null", { ...running, startedAt: null }, T0 + 5000, 10, []],
    ["after 1500 ms", running, T0 + 1500, 11, [{ start: T0, end: T0 + 1500 }]],
    ["after 999 ms", running, T0 + 999, 10, [{ start: T0, end: T0 + 999 }]],
  ])("%s", (_label, subject, now, total, added) => {
    const stopped = stopTaskTimer(subject, now);
    expect(stopped).toEqual({
      ...subject,
      totalFocusTime: total,
      isRunning: false,
      startedAt: null,
      focusIntervals: [...subject.focusIntervals, ...added],
    });
    expect(subject.isRunning).toBe(true);
    expect(subject.focusIntervals).toHaveLength(1);
  });

  it("returns a task that is not running unchanged", () => {
    const idle = task({ startedAt: T0, totalFocusTime: 7 });
    expect(stopTaskTimer(idle, T0 + 60_000)).toBe(idle);
  });
});

describe("date keys", () => {
  it.each([
    [local(2025, 3, 7, 0, 0), "2025-03-07"],
    [local(2025, 3, 7, 23, 59), "2025-03-07"],
    [local(2025, 3, 9, 3, 30), "2025-03-09"],
    [local(2025, 11, 2, 1, 30), "2025-11-02"],
  ])("toDateKey(%s) is %s", (ms, key) => {
    expect(toDateKey(new Date(ms))).toBe(key);
    expect(getTodayKey(ms)).toBe(key);
  });

  it.each([
    ["1 March", local(2025, 3, 1, 0, 5), "2025-02-28"],
    ["1 March of a leap year", local(2024, 3, 1, 12), "2024-02-29"],
    ["1 January", local(2025, 1, 1, 0, 0), "2024-12-31"],
    [
      "the day after clocks go forward, just after midnight",
      local(2025, 3, 10, 0, 30),
      "2025-03-09",
    ],
    ["the day clocks go forward, late evening", local(2025, 3, 9, 23, 30), "2025-03-08"],
    ["the day after clocks go back, just after midnight", local(2025, 11, 3, 0, 10), "2025-11-02"],
    ["the day clocks go back, late evening", local(2025, 11, 2, 23, 59), "2025-11-01"],
  ])("getYesterdayKey on %s", (_label, now, key) => {
    expect(getYesterdayKey(now)).toBe(key);
  });

  it("parseDateKey gives local midnight, also on daylight-saving days", () => {
    expect(parseDateKey("2025-12-05")).toEqual(new Date(2025, 11, 5, 0, 0, 0, 0));
    expect(parseDateKey("2025-03-09").getTime()).toBe(Date.UTC(2025, 2, 9, 5));
    expect(parseDateKey("2025-11-02").getTime()).toBe(Date.UTC(2025, 10, 2, 4));
  });

  it.each([
    ["2025-12-05", true],
    ["2024-02-29", true],
    ["2025-02-29", false],
    ["2025-13-01", false],
    ["2025-1-01", false],
    ["", false],
    ["not a date", false],
  ])("isValidDateKey(%j) is %s", (key, valid) => {
    expect(isValidDateKey(key)).toBe(valid);
  });
});

describe("formatDateLabel", () => {
  const now = local(2026, 1, 1, 0, 30);

  it.each([
    ["2026-01-01", "Today"],
    ["2025-12-31", "Yesterday"],
    ["2025-12-30", "30 Dec 2025"],
    ["2025-12-05", "5 Dec 2025"],
    ["2025-09-05", "5 Sept 2025"],
    ["2026-01-02", "2 Jan 2026"],
    // Malformed keys can only come from storage; they show as written and never throw.
    ["garbage", "garbage"],
    ["2025-02-30", "2025-02-30"],
  ])("%s is labelled %j", (key, label) => {
    expect(formatDateLabel(key, now)).toBe(label);
  });
});
