import type { Task } from "./task";
import { sanitizeTask } from "./persistence";
import { EXPORT_FORMAT, EXPORT_VERSION } from "./export-json";

/** What a readable file holds, ready for Merge or Replace. */
export interface ImportedList {
  tasks: Task[];
  /** Entries the loader rejected. */
  skipped: number;
  /** Distinct task dates. */
  days: number;
  /** When the file was exported (epoch ms); null for a bare stored list or an unreadable time. */
  exportedAt: number | null;
}

export type ImportResult = ({ ok: true } & ImportedList) | { ok: false; message: string };

export const IMPORT_MESSAGES = {
  empty: "This file is empty.",
  notJson: "This file is not a Norva tasks export: its text is not JSON.",
  notNorva: "This file is not a Norva tasks export.",
  newerVersion: "This file was exported by a newer version of Norva. Update Norva to import it.",
  noTaskList: "This Norva tasks export is damaged: its task list is missing.",
  noTasks: "This file has no tasks to import.",
} as const;

const unreadableEntries = (count: number): string =>
  count === 1
    ? "The one entry in this file could not be read."
    : `None of the ${count} entries in this file could be read.`;

const fail = (message: string): ImportResult => ({ ok: false, message });

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function readExportedAt(value: unknown): number | null {
  if (typeof value !== "string") return null;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? null : ms;
}

/**
 * Reads a chosen file: a Norva tasks export (format "norva-tasks", version 1) or a bare stored
 * list. Entries go through the store's own loader, so an import accepts and repairs exactly
 * what a start-up would. Anything else is answered with the message the user sees.
 * The text is only parsed as JSON, never evaluated.
 */
export function readImport(text: string): ImportResult {
  // Editors on some systems save UTF-8 with a byte-order mark, which JSON.parse refuses.
  const body = text.replace(/^\uFEFF/, "");
  if (body.trim() === "") return fail(IMPORT_MESSAGES.empty);

  let value: unknown;
  try {
    value = JSON.parse(body);
  } catch {
    return fail(IMPORT_MESSAGES.notJson);
  }

  let entries: unknown[];
  let exportedAt: number | null = null;
  if (Array.isArray(value)) {
    entries = value;
  } else if (isObject(value) && value.format === EXPORT_FORMAT) {
    const { version } = value;
    if (typeof version === "number" && Number.isInteger(version) && version > EXPORT_VERSION) {
      return fail(IMPORT_MESSAGES.newerVersion);
    }
    if (version !== EXPORT_VERSION) return fail(IMPORT_MESSAGES.notNorva);
    if (!Array.isArray(value.tasks)) return fail(IMPORT_MESSAGES.noTaskList);
    entries = value.tasks;
    exportedAt = readExportedAt(value.exportedAt);
  } else {
    return fail(IMPORT_MESSAGES.notNorva);
  }

  const tasks = entries.map(sanitizeTask).filter((task): task is Task => task !== null);
  const skipped = entries.length - tasks.length;
  if (tasks.length === 0) {
    return fail(skipped === 0 ? IMPORT_MESSAGES.noTasks : unreadableEntries(skipped));
  }
  const days = new Set(tasks.map((task) => task.date)).size;
  return { ok: true, tasks, skipped, days, exportedAt };
}

const count = (n: number, one: string, many: string): string => `${n} ${n === 1 ? one : many}`;

/** "128 tasks over 34 days; 3 entries could not be read and were skipped". */
export function describeImport({
  tasks,
  skipped,
  days,
}: Pick<ImportedList, "tasks" | "skipped" | "days">): string {
  const found = `${count(tasks.length, "task", "tasks")} over ${count(days, "day", "days")}`;
  if (skipped === 0) return found;
  const verb =
    skipped === 1 ? "could not be read and was skipped" : "could not be read and were skipped";
  return `${found}; ${count(skipped, "entry", "entries")} ${verb}`;
}
