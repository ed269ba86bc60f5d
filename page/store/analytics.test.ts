// Run with TZ=America/New_York so the calendar stepping is checked across daylight-saving changes.
import { describe, expect, it } from "vitest";
import {
  addLiveTime,
  computeRangeBase,
  computeRangeStats,
  computeTodaySummary,
  formatRangeLabel,
  formatShortDayLabel,
  formatUsedTime,
  formatUtilization,
  getDateKeyDaysAgo,
  listRangeDateKeys,
  MAX_RANGE_DAYS,
  toDailyHoursPoints,
  type DailyStat,
} from "./analytics";
import { createSampleTasks } from "./sample-tasks";
import type { DateKey, Task } from "./task";
import { getTodayKey } from "./time";

// 5 December 2025, 15:00 local time.
const NOW = new Date(2025, 11, 5, 15, 0, 0).getTime();

function task(overrides: Partial<Task> & Pick<Task, "id" | "date">): Task {
  return {
    name: overrides.id,
    completed: false,
    totalFocusTime: 0,
    isRunning: false,
    startedAt: null,
    focusIntervals: [],
    ...overrides,
  };
}

const day = (dateKey: DateKey, stats: DailyStat[]) => stats.find((d) => d.dateKey === dateKey);

describe("formatUtilization", () => {
  it.each([
    [0, "0%"],
    [1, "<0.1%"],
    [60, "<0.1%"],
    [86, "<0.1%"],
    [87, "0.1%"],
    [3600, "4.2%"],
    [8639, "10.0%"], // 9.9988 % is below 10, so it keeps its one decimal
    [8640, "10%"],
    [9000, "10%"],
    [10800, "13%"], // exactly 12.5 %: a half rounds up
    [4320, "5.0%"],
    [86400, "100%"],
    [200000, "100%"],
    [-50, "0%"],
  ] as const)("%d s gives %s", (seconds, text) => {
    expect(formatUtilization(seconds)).toBe(text);
  });
});

describe("formatUsedTime", () => {
  it.each([
    [0, "0h 0m used"],
    [1, "1s used"],
    [59, "59s used"],
    [59.9, "59s used"],
    [60, "0h 1m used"],
    [3600, "1h 0m used"],
    [90061, "25h 1m used"],
    [-5, "0h 0m used"],
  ])("%d s gives %s", (seconds, text) => {
    expect(formatUsedTime(seconds)).toBe(text);
  });
});

describe("toDailyHoursPoints", () => {
  it.each([
    [5400, 1.5],
    [19200, 5.33],
    [22560, 6.27],
    [14400, 4],
    [17100, 4.75],
    [56160, 15.6],
    [18, 0.01], // exactly 0.005 h: a half rounds up
    [1, 0],
  ])("%d s is %d hours, with the seconds kept", (totalSeconds, hours) => {
    const stat: DailyStat = {
      dateKey: "2025-12-05",
      label: "5 Dec",
      totalSeconds,
      completedCount: 0,
      pendingCount: 0,
    };
    expect(toDailyHoursPoints([stat])).toEqual([{ label: "5 Dec", hours, totalSeconds }]);
  });
});

describe("labels", () => {
  it("writes days with the locale's short months", () => {
    expect(formatShortDayLabel("2025-12-05")).toBe("5 Dec");
    expect(formatShortDayLabel("2025-09-01")).toBe("1 Sept");
  });

  it("gives one label for a one-day range and joins two with an en dash", () => {
    expect(formatRangeLabel("2025-12-05", "2025-12-05", NOW)).toBe("Today");
    expect(formatRangeLabel("2025-11-29", "2025-12-05", NOW)).toBe("29 Nov 2025 \u2013 Today");
    expect(formatRangeLabel("2025-12-01", "2025-12-04", NOW)).toBe("1 Dec 2025 \u2013 Yesterday");
  });
});

describe("getDateKeyDaysAgo", () => {
  it.each([
    [new Date(2025, 11, 5, 15), 6, "2025-11-29"],
    [new Date(2025, 0, 3, 0, 5), 6, "2024-12-28"],
    [new Date(2024, 2, 1, 23, 59), 1, "2024-02-29"],
    // The days after the clocks change in New York, just after midnight.
    [new Date(2025, 2, 10, 0, 30), 1, "2025-03-09"],
    [new Date(2025, 10, 3, 0, 30), 1, "2025-11-02"],
    [new Date(2025, 11, 5, 15), 0, "2025-12-05"],
  ])("from %s back %d days is %s", (now, days, key) => {
    expect(getDateKeyDaysAgo(days, now.getTime())).toBe(key);
  });
});

describe("listRangeDateKeys", () => {
  it("steps calendar days through both daylight-saving changes", () => {
    expect(listRangeDateKeys("2025-03-08", "2025-03-11")).toEqual([
      "2025-03-08",
      "2025-03-09",
      "2025-03-10",
      "2025-03-11",
    ]);
    expect(listRangeDateKeys("2025-11-01", "2025-11-03")).toEqual([
      "2025-11-01",
      "2025-11-02",
      "2025-11-03",
    ]);
  });

  it("puts a reversed range in order", () => {
    expect(listRangeDateKeys("2025-01-02", "2024-12-30")).toEqual(
      listRangeDateKeys("2024-12-30", "2025-01-02"),
    );
    expect(listRangeDateKeys("2025-01-02", "2024-12-30")).toEqual([
      "2024-12-30",
      "2024-12-31",
      "2025-01-01",
      "2025-01-02",
    ]);
  });

  it("cuts a long range to its first 90 days, with distinct labels", () => {
    const keys = listRangeDateKeys("2025-12-31", "2025-01-01");
    expect(keys).toHaveLength(MAX_RANGE_DAYS);
    expect(keys[0]).toBe("2025-01-01");
    expect(keys.at(-1)).toBe("2025-03-31");
    const stats = computeRangeStats([], "2025-01-01", "2025-12-31", NOW);
    expect(new Set(stats.dailyStats.map((d) => d.label)).size).toBe(MAX_RANGE_DAYS);
  });

  it("is empty when either end is missing or unreadable", () => {
    expect(listRangeDateKeys("", "2025-12-05")).toEqual([]);
    expect(listRangeDateKeys("2025-12-05", "")).toEqual([]);
    expect(listRangeDateKeys("soon", "2025-12-05")).toEqual([]);
  });
});

describe("computeTodaySummary", () => {
  it("is empty with no tasks", () => {
    expect(computeTodaySummary([], NOW, "2025-12-05")).toEqual({
      pendingItems: [],
      completedItems: [],
      totalSeconds: 0,
      utilizationValue: 0,
      utilizationText: "0%",
      usedText: "0h 0m used",
    });
  });

  it("sums the sample day", () => {
    const tasks = createSampleTasks(NOW);
    const summary = computeTodaySummary(tasks, NOW, getTodayKey(NOW));
    expect(summary.completedItems.map((item) => [item.task.id, item.seconds])).toEqual([
      ["sample-today-1", 19200],
      ["sample-today-2", 22560],
    ]);
    expect(summary.pendingItems.map((item) => [item.task.id, item.seconds])).toEqual([
      ["sample-today-3", 14400],
    ]);
    expect(summary.totalSeconds).toBe(56160);
    expect(summary.utilizationValue).toBeCloseTo(65, 10);
    expect(summary.utilizationText).toBe("65%");
    expect(summary.usedText).toBe("15h 36m used");
  });

  it("counts a running task live and caps the bar at a full day", () => {
    const running = task({
      id: "a",
      date: "2025-12-05",
      totalFocusTime: 86000,
      isRunning: true,
      startedAt: NOW - 500_000,
    });
    const summary = computeTodaySummary([running], NOW, "2025-12-05");
    expect(summary.totalSeconds).toBe(86500);
    expect(summary.utilizationValue).toBe(100);
    expect(summary.utilizationText).toBe("100%");
    expect(summary.usedText).toBe("24h 1m used");
    expect(computeTodaySummary([running], NOW + 1999, "2025-12-05").totalSeconds).toBe(86501);
  });
});

describe("computeRangeStats", () => {
  it("covers the sample week with zero-filled days, oldest first", () => {
    const tasks = createSampleTasks(NOW);
    const stats = computeRangeStats(tasks, getDateKeyDaysAgo(6, NOW), getTodayKey(NOW), NOW);
    expect(stats.dailyStats.map((d) => d.label)).toEqual([
      "29 Nov",
      "30 Nov",
      "1 Dec",
      "2 Dec",
      "3 Dec",
      "4 Dec",
      "5 Dec",
    ]);
    expect(day("2025-12-04", stats.dailyStats)).toEqual({
      dateKey: "2025-12-04",
      label: "4 Dec",
      totalSeconds: 17100,
      completedCount: 1,
      pendingCount: 0,
    });
    expect(day("2025-12-05", stats.dailyStats)).toMatchObject({
      totalSeconds: 56160,
      completedCount: 2,
      pendingCount: 1,
    });
    expect(day("2025-12-01", stats.dailyStats)).toMatchObject({
      totalSeconds: 0,
      completedCount: 0,
      pendingCount: 0,
    });
    expect(stats).toMatchObject({ totalSeconds: 73260, completedCount: 3, pendingCount: 1 });
    expect(toDailyHoursPoints(stats.dailyStats).map((p) => p.hours)).toEqual([
      0, 0, 0, 0, 0, 4.75, 15.6,
    ]);
  });

  it("leaves out tasks past the 90th day and tasks with unreadable dates", () => {
    const tasks = [
      task({ id: "first", date: "2025-01-01", totalFocusTime: 10, completed: true }),
      task({ id: "last", date: "2025-03-31", totalFocusTime: 20 }),
      task({ id: "cut", date: "2025-04-01", totalFocusTime: 1000, completed: true }),
      task({ id: "late", date: "2025-12-31", totalFocusTime: 1000 }),
      task({ id: "odd", date: "someday", totalFocusTime: 1000 }),
    ];
    const stats = computeRangeStats(tasks, "2025-01-01", "2025-12-31", NOW);
    expect(stats).toMatchObject({ totalSeconds: 30, completedCount: 1, pendingCount: 1 });
    expect(stats.dailyStats).toHaveLength(90);
  });

  it("gives the same figures for a reversed range", () => {
    const tasks = createSampleTasks(NOW);
    expect(computeRangeStats(tasks, "2025-12-05", "2025-11-29", NOW)).toEqual(
      computeRangeStats(tasks, "2025-11-29", "2025-12-05", NOW),
    );
  });

  it("is all zeros for an empty end", () => {
    expect(computeRangeStats(createSampleTasks(NOW), "", "2025-12-05", NOW)).toEqual({
      dailyStats: [],
      totalSeconds: 0,
      completedCount: 0,
      pendingCount: 0,
    });
  });

  it("counts a task running since yesterday for yesterday only, growing live", () => {
    // Started 23:00 on 4 December; now is 00:30 on 5 December.
    const startedAt = new Date(2025, 11, 4, 23, 0).getTime();
    const now = new Date(2025, 11, 5, 0, 30).getTime();
    const tasks = [
      task({ id: "late", date: "2025-12-04", totalFocusTime: 100, isRunning: true, startedAt }),
      task({ id: "today", date: "2025-12-05", totalFocusTime: 60 }),
    ];
    const at = (ms: number) => computeRangeStats(tasks, "2025-12-04", "2025-12-05", ms);
    expect(at(now).dailyStats.map((d) => d.totalSeconds)).toEqual([100 + 5400, 60]);
    expect(at(now + 1000).dailyStats.map((d) => d.totalSeconds)).toEqual([100 + 5401, 60]);
    expect(computeTodaySummary(tasks, now, "2025-12-05").totalSeconds).toBe(60);
  });
});

describe("addLiveTime", () => {
  const tasks = [
    task({ id: "done", date: "2025-12-04", totalFocusTime: 600, completed: true }),
    task({ id: "live", date: "2025-12-05", totalFocusTime: 60, isRunning: true, startedAt: NOW }),
    task({ id: "other", date: "2025-12-05", totalFocusTime: 5 }),
  ];
  const base = computeRangeBase(tasks, "2025-12-03", "2025-12-05");

  it("adds each running task's live seconds to its own day and the total, tick after tick", () => {
    for (const elapsedMs of [999, 1000, 61_500]) {
      const stats = addLiveTime(base, NOW + elapsedMs);
      const live = Math.floor(elapsedMs / 1000);
      expect(stats.totalSeconds).toBe(665 + live);
      expect(day("2025-12-05", stats.dailyStats)?.totalSeconds).toBe(65 + live);
      expect(day("2025-12-04", stats.dailyStats)).toBe(day("2025-12-04", base.stats.dailyStats));
    }
    // The base is never changed by a tick.
    expect(base.stats.totalSeconds).toBe(665);
  });

  it("hands back the base figures themselves while nothing has run yet", () => {
    expect(addLiveTime(base, NOW)).toBe(base.stats);
    const stopped = computeRangeBase(tasks.slice(0, 1), "2025-12-03", "2025-12-05");
    expect(addLiveTime(stopped, NOW + 60_000)).toBe(stopped.stats);
  });
});
