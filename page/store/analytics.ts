// Today's summary and per-day range statistics, derived from the task list and the clock.
// A task's whole time belongs to its own date; focus intervals are not split across days.
import {
  DAY_SECONDS,
  formatShortDayLabel,
  formatUsedTime,
  formatUtilization,
  toHours,
} from "./analytics-format";
import type { DateKey, Task } from "./task";
import {
  getLiveElapsedSeconds,
  getTotalFocusSeconds,
  isValidDateKey,
  parseDateKey,
  shiftDateKey,
} from "./time";

export {
  DAY_SECONDS,
  formatRangeLabel,
  formatShortDayLabel,
  formatUsedTime,
  formatUtilization,
} from "./analytics-format";

export const MAX_RANGE_DAYS = 90;

export type RangePreset = "today" | "last7" | "custom";

export interface TaskTimeItem {
  task: Task;
  seconds: number;
}

export interface TodaySummary {
  pendingItems: TaskTimeItem[];
  completedItems: TaskTimeItem[];
  totalSeconds: number;
  utilizationValue: number;
  utilizationText: string;
  usedText: string;
}

export interface DailyStat {
  dateKey: DateKey;
  label: string;
  totalSeconds: number;
  completedCount: number;
  pendingCount: number;
}

export interface RangeStats {
  dailyStats: DailyStat[];
  totalSeconds: number;
  completedCount: number;
  pendingCount: number;
}

export interface DailyHoursPoint {
  label: string;
  hours: number;
  totalSeconds: number;
}

/** Today's tasks split by status with their live times. */
export function computeTodaySummary(
  tasks: readonly Task[],
  nowMs: number,
  today: DateKey,
): TodaySummary {
  const pendingItems: TaskTimeItem[] = [];
  const completedItems: TaskTimeItem[] = [];
  let totalSeconds = 0;
  for (const task of tasks) {
    if (task.date !== today) continue;
    const seconds = getTotalFocusSeconds(task, nowMs);
    totalSeconds += seconds;
    (task.completed ? completedItems : pendingItems).push({ task, seconds });
  }
  return {
    pendingItems,
    completedItems,
    totalSeconds,
    utilizationValue: Math.min(100, Math.max(0, (totalSeconds * 100) / DAY_SECONDS)),
    utilizationText: formatUtilization(totalSeconds),
    usedText: formatUsedTime(totalSeconds),
  };
}

/** The day `days` calendar days before `now`'s local day (calendar stepping, DST-safe). */
export function getDateKeyDaysAgo(days: number, now: number): DateKey {
  return shiftDateKey(new Date(now), -days);
}

/** Every day from the earlier key to the later, both included, cut to `MAX_RANGE_DAYS`. */
export function listRangeDateKeys(start: DateKey, end: DateKey): DateKey[] {
  // Only empty keys reach here from the views; a malformed one would make text order meaningless.
  if (!isValidDateKey(start) || !isValidDateKey(end)) return [];
  const [first, last] = start <= end ? [start, end] : [end, start];
  const firstDay = parseDateKey(first);
  const keys: DateKey[] = [];
  for (let offset = 0; keys.length < MAX_RANGE_DAYS; offset += 1) {
    const key = shiftDateKey(firstDay, offset);
    if (key > last) break;
    keys.push(key);
  }
  return keys;
}

/**
 * A range's figures without the clock: finished time and counts, plus the running tasks whose
 * live time `addLiveTime` adds. Depends only on the list and the range, so a view computes it
 * once per list change instead of going through every task each second.
 */
export interface RangeBase {
  stats: RangeStats;
  running: readonly Task[];
}

export function computeRangeBase(tasks: readonly Task[], start: DateKey, end: DateKey): RangeBase {
  const dailyStats = listRangeDateKeys(start, end).map((dateKey): DailyStat => ({
    dateKey,
    label: formatShortDayLabel(dateKey),
    totalSeconds: 0,
    completedCount: 0,
    pendingCount: 0,
  }));
  const byKey = new Map(dailyStats.map((day) => [day.dateKey, day]));
  const stats: RangeStats = { dailyStats, totalSeconds: 0, completedCount: 0, pendingCount: 0 };
  const running: Task[] = [];
  for (const task of tasks) {
    const day = byKey.get(task.date);
    if (!day) continue;
    if (task.isRunning) running.push(task);
    day.totalSeconds += task.totalFocusTime;
    stats.totalSeconds += task.totalFocusTime;
    if (task.completed) {
      day.completedCount += 1;
      stats.completedCount += 1;
    } else {
      day.pendingCount += 1;
      stats.pendingCount += 1;
    }
  }
  return { stats, running };
}

/**
 * The range's figures at `nowMs`. With nothing running the base figures come back as they are,
 * the same object, and only the days with a running task are new objects.
 */
export function addLiveTime({ stats, running }: RangeBase, nowMs: number): RangeStats {
  const liveByDay = new Map<DateKey, number>();
  let liveSeconds = 0;
  for (const task of running) {
    const seconds = getLiveElapsedSeconds(task, nowMs);
    if (seconds === 0) continue;
    liveByDay.set(task.date, (liveByDay.get(task.date) ?? 0) + seconds);
    liveSeconds += seconds;
  }
  if (liveSeconds === 0) return stats;
  return {
    ...stats,
    totalSeconds: stats.totalSeconds + liveSeconds,
    dailyStats: stats.dailyStats.map((day) => {
      const seconds = liveByDay.get(day.dateKey);
      return seconds === undefined ? day : { ...day, totalSeconds: day.totalSeconds + seconds };
    }),
  };
}

/** One zero-filled entry per day of the range, with the tasks of each day added in. */
export function computeRangeStats(
  tasks: readonly Task[],
  start: DateKey,
  end: DateKey,
  nowMs: number,
): RangeStats {
  return addLiveTime(computeRangeBase(tasks, start, end), nowMs);
}

/** Bars of the time chart: hours to two decimals, exact seconds kept for the tooltip. */
export function toDailyHoursPoints(dailyStats: readonly DailyStat[]): DailyHoursPoint[] {
  return dailyStats.map(({ label, totalSeconds }) => ({
    label,
    hours: toHours(totalSeconds),
    totalSeconds,
  }));
}
