import { describe, expect, it } from "vitest";
import { createSampleTasks, makeSampleInterval } from "./sample-tasks";
import { toDateKey } from "./time";

const MINUTE = 60_000;

describe("makeSampleInterval", () => {
  it.each([
    // Local 09:00 on the days the clocks change is 13:00Z (EDT) and 14:00Z (EST).
    ["2025-03-09", 9, 0, Date.UTC(2025, 2, 9, 13)],
    ["2025-11-02", 9, 0, Date.UTC(2025, 10, 2, 14)],
    ["2025-07-01", 11, 30, Date.UTC(2025, 6, 1, 15, 30)],
  ])("%s at %i:%i starts at that local wall-clock time", (date, hours, minutes, start) => {
    expect(makeSampleInterval(date, hours, minutes, 90)).toEqual({
      start,
      end: start + 90 * MINUTE,
    });
  });

  it("20:00 plus 240 minutes ends at the next midnight and keeps the start's day", () => {
    const { start, end } = makeSampleInterval("2025-06-15", 20, 0, 240);
    expect(toDateKey(new Date(start))).toBe("2025-06-15");
    expect(end).toBe(new Date(2025, 5, 16).getTime());
  });

  it.each([
    ["2025-06-15", "2025-06-16", 3],
    // The length is real minutes: across the clock change the wall-clock end moves by an hour.
    ["2025-11-01", "2025-11-02", 2],
    ["2025-03-08", "2025-03-09", 4],
  ])("20:00 plus 420 minutes on %s ends on %s at %i h", (date, endDate, endHour) => {
    const { start, end } = makeSampleInterval(date, 20, 0, 420);
    expect(end - start).toBe(420 * MINUTE);
    expect(toDateKey(new Date(end))).toBe(endDate);
    expect(new Date(end).getHours()).toBe(endHour);
  });
});

describe("createSampleTasks", () => {
  it.each([
    ["an ordinary day", new Date(2025, 5, 15, 10).getTime(), "2025-06-15", "2025-06-14"],
    ["1 January", new Date(2026, 0, 1, 0, 5).getTime(), "2026-01-01", "2025-12-31"],
    [
      "the day the clocks go forward",
      new Date(2025, 2, 9, 12).getTime(),
      "2025-03-09",
      "2025-03-08",
    ],
  ])("on %s gives the four sample tasks with their figures", (_label, now, today, yesterday) => {
    const tasks = createSampleTasks(now);
    expect(
      tasks.map(({ id, name, date, completed, totalFocusTime, isRunning, startedAt }) => [
        id,
        name,
        date,
        completed,
        totalFocusTime,
        isRunning,
        startedAt,
      ]),
    ).toEqual([
      ["sample-today-1", "Design system & UI components", today, true, 19200, false, null],
      ["sample-today-2", "Build Analytics dashboard", today, true, 22560, false, null],
      ["sample-today-3", "Code review & bug fixes", today, false, 14400, false, null],
      ["sample-yesterday-1", "Project setup & task storage", yesterday, true, 17100, false, null],
    ]);
    const startsAndLengths = tasks.map((task) =>
      task.focusIntervals.map(({ start, end }) => {
        const at = new Date(start);
        return [toDateKey(at), at.getHours(), at.getMinutes(), (end - start) / MINUTE];
      }),
    );
    expect(startsAndLengths).toEqual([
      [
        [today, 9, 0, 120],
        [today, 11, 30, 200],
      ],
      [
        [today, 14, 0, 180],
        [today, 17, 30, 196],
      ],
      [[today, 20, 0, 240]],
      [[yesterday, 10, 0, 285]],
    ]);
  });
});
