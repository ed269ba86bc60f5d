import type { DateKey, Task } from "./task";

const pad2 = (value: number): string => String(value).padStart(2, "0");

/** The local calendar day of `date` as a `DateKey`. */
export function toDateKey(date: Date): DateKey {
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

/** Today's key; reads the clock on every call unless a reading is passed in. */
export function getTodayKey(now: number): DateKey {
  return toDateKey(new Date(now));
}

/**
 * The day before today, stepped by calendar rather than by 24 hours so month and year ends
 * and daylight-saving changes cannot skip or repeat a day. Noon keeps clear of zones whose
 * clocks jump at midnight.
 */
export function getYesterdayKey(now: number): DateKey {
  return shiftDateKey(new Date(now), -1);
}

/**
 * The key of the local day `days` calendar days after `date`'s (before, when negative). The
 * step is taken at noon so no daylight-saving jump can skip or repeat a day.
 */
export function shiftDateKey(date: Date, days: number): DateKey {
  return toDateKey(new Date(date.getFullYear(), date.getMonth(), date.getDate() + days, 12));
}

/** Local 00:00 of the key's day. Not validated: a malformed key gives a rolled-over or invalid date. */
export function parseDateKey(key: DateKey): Date {
  const [year, month, day] = key.split("-").map(Number);
  return new Date(year ?? NaN, (month ?? NaN) - 1, day ?? NaN, 0, 0, 0, 0);
}

const WELL_FORMED_KEY = /^\d{4}-\d{2}-\d{2}$/;

/** True when `key` names a real calendar day in the exact "YYYY-MM-DD" form. */
export function isValidDateKey(key: DateKey): boolean {
  if (!WELL_FORMED_KEY.test(key)) return false;
  const date = parseDateKey(key);
  return !Number.isNaN(date.getTime()) && toDateKey(date) === key;
}

// Intl rather than date-fns: only Intl writes the locale's own short months ("Sept").
const labelFormat = new Intl.DateTimeFormat("en-IN", {
  day: "numeric",
  month: "short",
  year: "numeric",
});

/**
 * "Today", "Yesterday" or a date such as "5 Dec 2025". A malformed key (only loaded data can
 * hold one) is shown as its own text rather than as a rolled-over date or a thrown RangeError.
 */
export function formatDateLabel(key: DateKey, now: number): string {
  if (key === getTodayKey(now)) return "Today";
  if (key === getYesterdayKey(now)) return "Yesterday";
  if (!isValidDateKey(key)) return key;
  return labelFormat.format(parseDateKey(key));
}

/** Whole seconds of the run in progress; never negative, 0 when nothing runs. */
export function getLiveElapsedSeconds(task: Task, now: number): number {
  if (!task.isRunning || task.startedAt === null) return 0;
  return Math.floor(Math.max(0, now - task.startedAt) / 1000);
}

/** Finished seconds plus the live run: the figure every view shows for a task. */
export function getTotalFocusSeconds(task: Task, now: number): number {
  return task.totalFocusTime + getLiveElapsedSeconds(task, now);
}

/** "HH:MM:SS"; hours are neither wrapped at 24 nor cut to two digits. */
export function formatDuration(seconds: number): string {
  // NaN would otherwise print "NaN:NaN:NaN"; loaded data can carry odd totals.
  const s = Number.isFinite(seconds) ? Math.max(0, Math.floor(seconds)) : 0;
  const hours = Math.floor(s / 3600);
  const minutes = Math.floor((s % 3600) / 60);
  return `${pad2(hours)}:${pad2(minutes)}:${pad2(s % 60)}`;
}

/** The task with its run ended at `now`; a run of 0 ms or less leaves no interval. */
export function stopTaskTimer(task: Task, now: number): Task {
  if (!task.isRunning) return task;
  const focusIntervals = [...task.focusIntervals];
  if (task.startedAt !== null && now > task.startedAt) {
    focusIntervals.push({ start: task.startedAt, end: now });
  }
  return {
    ...task,
    totalFocusTime: getTotalFocusSeconds(task, now),
    isRunning: false,
    startedAt: null,
    focusIntervals,
  };
}
