import type { Task } from "./task";
import { getLiveElapsedSeconds } from "./time";
import { formatLocalTimestamp } from "./export-json";

export const TIME_LOG_HEADER = ["date", "task", "start", "end", "seconds", "completed"] as const;

// Spreadsheets treat a cell starting with one of these as a formula, and some skip leading white
// space (any kind) or read the full-width forms as the ASCII signs when they parse a cell; such
// cells, and those starting with a tab or CR, get a leading apostrophe, as OWASP advises.
const FORMULA_LEAD = /^(?:[\t\r]|\s*[=+\-@\uFF1D\uFF0B\uFF0D\uFF20])/;
const NEEDS_QUOTES = /[",\r\n]/;

/** One CSV field: formula-leading text is defused, then RFC 4180 quoting where needed. */
export function csvField(value: string): string {
  const safe = FORMULA_LEAD.test(value) ? `'${value}` : value;
  return NEEDS_QUOTES.test(safe) ? `"${safe.replaceAll('"', '""')}"` : safe;
}

// Loaded data may hold any finite number as a time; one past the Date range is written as the
// raw epoch milliseconds rather than failing the whole export.
function timestampField(ms: number): string {
  return Number.isNaN(new Date(ms).getTime()) ? String(ms) : formatLocalTimestamp(ms);
}

interface LogRow {
  task: Task;
  start: number;
  end: number;
  seconds: number;
}

/**
 * The "Time log (CSV)" file: a header, then one row per finished interval and one for a run in
 * progress (ending at `now`), oldest start first; rows that start together keep list order.
 *
 * `date` is the task's own day, the day the user filed it under, so the log adds up the same
 * way the day lists and the analytics do. `start` and `end` carry the real instants, so a run
 * past midnight stays one row whose start and end fall on different days.
 *
 * Seconds are whole and cut down, as the timer counts them when a run is stopped. Lines end in
 * CRLF, the last one too. No byte-order mark: the text is UTF-8 as the host writes it.
 */
export function buildTimeLogCsv(tasks: readonly Task[], now: number): string {
  const rows: LogRow[] = [];
  for (const task of tasks) {
    for (const { start, end } of task.focusIntervals) {
      rows.push({ task, start, end, seconds: Math.floor((end - start) / 1000) });
    }
    if (task.isRunning && task.startedAt !== null) {
      // A start after `now` (a clock set back) shows as an empty run rather than a negative one.
      const end = Math.max(now, task.startedAt);
      rows.push({ task, start: task.startedAt, end, seconds: getLiveElapsedSeconds(task, now) });
    }
  }
  rows.sort((a, b) => a.start - b.start);

  const lines = [TIME_LOG_HEADER.join(",")];
  for (const { task, start, end, seconds } of rows) {
    lines.push(
      [
        task.date,
        task.name,
        timestampField(start),
        timestampField(end),
        String(seconds),
        String(task.completed),
      ]
        .map(csvField)
        .join(","),
    );
  }
  return lines.map((line) => `${line}\r\n`).join("");
}
