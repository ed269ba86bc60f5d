import { format } from "date-fns";
import type { Task } from "./task";
import { parseStoredTasks, serializeTasks } from "./persistence";
import { toDateKey } from "./time";

export const EXPORT_FORMAT = "norva-tasks";
export const EXPORT_VERSION = 1;

export type ExportKind = "tasks" | "time-log";

/**
 * Local wall-clock time with its UTC offset, to the second: "2026-12-14T09:30:00+05:30".
 * `xxx` writes "+00:00" rather than "Z" at UTC, so every timestamp in a file has the same shape.
 */
export function formatLocalTimestamp(ms: number): string {
  return format(new Date(ms), "yyyy-MM-dd'T'HH:mm:ssxxx");
}

/**
 * The "Norva tasks (JSON)" file: `{"format":"norva-tasks","version":1,"exportedAt":…,"tasks":[…]}`.
 *
 * `exportedAt` is written as local time with offset (see `formatLocalTimestamp`) so a person
 * reading the file sees when and where it was made; `Date.parse` reads it back to the instant.
 *
 * `tasks` is the stored form byte for byte: either the list (written by the same serializer
 * that saves it) or the stored text itself. Stored text goes through the loader first, so what
 * is exported is what the user sees; the store saves every list it loads, so for any text it
 * has saved the two are the same string, and unreadable text it found is kept aside by the store.
 */
export function buildTasksExport(source: string | readonly Task[], exportedAt: number): string {
  const tasks = typeof source === "string" ? parseStoredTasks(source) : source;
  return (
    `{"format":${JSON.stringify(EXPORT_FORMAT)},"version":${EXPORT_VERSION},` +
    `"exportedAt":${JSON.stringify(formatLocalTimestamp(exportedAt))},` +
    `"tasks":${serializeTasks(tasks)}}`
  );
}

/** The file name offered in the save dialog, dated by the local day of `now`. */
export function suggestedExportName(kind: ExportKind, now: number): string {
  const day = toDateKey(new Date(now));
  return kind === "tasks" ? `norva-tasks-${day}.json` : `norva-time-log-${day}.csv`;
}
