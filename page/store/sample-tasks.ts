import type { DateKey, FocusInterval, Task } from "./task";
import { getTodayKey, getYesterdayKey, parseDateKey } from "./time";

/**
 * A run starting at the given local wall-clock time on `date`. The hours are set on the calendar
 * day (not added to midnight), so the start stays at that wall-clock time on daylight-saving days.
 */
export function makeSampleInterval(
  date: DateKey,
  hours: number,
  minutes: number,
  lengthMinutes: number,
): FocusInterval {
  const day = parseDateKey(date);
  day.setHours(hours, minutes, 0, 0);
  const start = day.getTime();
  return { start, end: start + lengthMinutes * 60 * 1000 };
}

function sampleTask(
  id: string,
  name: string,
  date: DateKey,
  completed: boolean,
  focusIntervals: FocusInterval[],
): Task {
  const totalFocusTime = focusIntervals.reduce(
    (sum, interval) => sum + Math.floor((interval.end - interval.start) / 1000),
    0,
  );
  return {
    id,
    name,
    date,
    completed,
    totalFocusTime,
    isRunning: false,
    startedAt: null,
    focusIntervals,
  };
}

/** The four demonstration tasks for today and yesterday; also the first-run content. */
export function createSampleTasks(now: number): Task[] {
  const today = getTodayKey(now);
  const yesterday = getYesterdayKey(now);
  return [
    sampleTask("sample-today-1", "Design system & UI components", today, true, [
      makeSampleInterval(today, 9, 0, 120),
      makeSampleInterval(today, 11, 30, 200),
    ]),
    sampleTask("sample-today-2", "Build Analytics dashboard", today, true, [
      makeSampleInterval(today, 14, 0, 180),
      makeSampleInterval(today, 17, 30, 196),
    ]),
    sampleTask("sample-today-3", "Code review & bug fixes", today, false, [
      makeSampleInterval(today, 20, 0, 240),
    ]),
    sampleTask("sample-yesterday-1", "Project setup & task storage", yesterday, true, [
      makeSampleInterval(yesterday, 10, 0, 285),
    ]),
  ];
}
