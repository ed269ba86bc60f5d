import type { FocusInterval, Task } from "./task";
import { sanitizeTask } from "./persistence";
import { EXPORT_FORMAT, EXPORT_VERSION } from "./export-json";
import { isValidDateKey } from "./time";
import { TASK_NAME_MAX_LENGTH } from "../views/tasks/task-name-field";
import { cutName } from "./task-name-bound";

/**
 * The earliest moment a run from a file may start: nothing Norva recorded is older, so an earlier
 * time is a broken clock or a broken file.
 */
export const EARLIEST_RUN_MS = new Date(2000, 0, 1).getTime();

/** What the import's checks changed in readable entries, counted for the review step. */
export interface ImportRepairs {
  /** Tasks left out: no name once trimmed. */
  noName: number;
  /** Tasks left out: the date is not a real day written YYYY-MM-DD. */
  badDate: number;
  /** Names cut to the length the add form allows. */
  namesShortened: number;
  /** Runs left out: started before `EARLIEST_RUN_MS` or after the import. */
  runsLeftOut: number;
  /** Runs that ended after the import, cut at its moment. */
  runsCut: number;
  /** Totals that were not whole seconds matching the task's runs, counted again from the runs. */
  totalsRecounted: number;
  /** Timers marked running without a start inside the same window, stopped with nothing added. */
  timersStopped: number;
}

/** What a readable file holds, ready for Merge or Replace. */
export interface ImportedList {
  tasks: Task[];
  /** Entries the loader rejected. */
  skipped: number;
  /** What the import's own checks repaired or left out. */
  repairs: ImportRepairs;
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

// Readable entries that the checks then left out: "could not be read" would not be true of them.
const unusableEntries = (count: number): string =>
  count === 1
    ? "The one entry in this file is not a task with a name and a real date."
    : `None of the ${count} entries in this file is a task with a name and a real date.`;

const fail = (message: string): ImportResult => ({ ok: false, message });

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function readExportedAt(value: unknown): number | null {
  if (typeof value !== "string") return null;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? null : ms;
}

const noRepairs = (): ImportRepairs => ({
  noName: 0,
  badDate: 0,
  namesShortened: 0,
  runsLeftOut: 0,
  runsCut: 0,
  totalsRecounted: 0,
  timersStopped: 0,
});

const runSeconds = ({ start, end }: FocusInterval) => Math.floor((end - start) / 1000);

/**
 * Whether `total` is what the store could have recorded for these runs: whole seconds, and each
 * run adds its length cut down to whole seconds, so the runs' exact length is at most one second
 * per run away from it (the same bound leaves room for a run cut short afterwards).
 */
function totalMatchesRuns(total: number, runs: readonly FocusInterval[]): boolean {
  if (!Number.isInteger(total) || total < 0) return false;
  let exactSeconds = 0;
  for (const { start, end } of runs) exactSeconds += (end - start) / 1000;
  return Math.abs(total - exactSeconds) <= runs.length;
}

/**
 * One entry the loader read, put through the rules typed input meets, or null when it is left
 * out. Repairs and omissions are counted in `repairs`. Runs must lie between `EARLIEST_RUN_MS`
 * and `now`: one that starts outside is left out (stretching it would invent time), one that
 * only ends after `now` (a clock running ahead) is cut at `now`.
 */
function checkTask(task: Task, now: number, repairs: ImportRepairs): Task | null {
  if (!isValidDateKey(task.date)) {
    repairs.badDate++;
    return null;
  }
  const trimmed = task.name.trim();
  if (trimmed === "") {
    repairs.noName++;
    return null;
  }
  // Typing stops at the limit and adding trims, so the cut name is trimmed again.
  const name = cutName(trimmed).trimEnd();
  if (name !== trimmed) repairs.namesShortened++;

  const focusIntervals: FocusInterval[] = [];
  let runsChanged = false;
  for (const run of task.focusIntervals) {
    if (run.start < EARLIEST_RUN_MS || run.start > now) {
      repairs.runsLeftOut++;
      runsChanged = true;
    } else if (run.end > now) {
      repairs.runsCut++;
      runsChanged = true;
      focusIntervals.push({ start: run.start, end: now });
    } else {
      focusIntervals.push(run);
    }
  }

  let { totalFocusTime } = task;
  if (runsChanged || !totalMatchesRuns(totalFocusTime, focusIntervals)) {
    const recounted = focusIntervals.reduce((sum, run) => sum + runSeconds(run), 0);
    if (recounted !== totalFocusTime) repairs.totalsRecounted++;
    totalFocusTime = recounted;
  }

  const { startedAt } = task;
  const validStart = startedAt !== null && startedAt >= EARLIEST_RUN_MS && startedAt <= now;
  if (task.isRunning && !validStart) repairs.timersStopped++;
  const isRunning = task.isRunning && validStart;

  return {
    ...task,
    name,
    totalFocusTime,
    isRunning,
    // A start kept on a stopped task means nothing; the store clears it when a run stops.
    startedAt: isRunning ? startedAt : null,
    focusIntervals,
  };
}

/**
 * Reads a chosen file: a Norva tasks export (format "norva-tasks", version 1) or a bare stored
 * list. Entries go through the store's own loader first, then through the rules typed input
 * meets (`checkTask`), which start-up loading does not apply: a file comes from anywhere.
 * Anything that is not a task list is answered with the message the user sees. The text is only
 * parsed as JSON, never evaluated. `now` is the moment of the import.
 */
export function readImport(text: string, now: number): ImportResult {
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

  const repairs = noRepairs();
  let skipped = 0;
  const tasks: Task[] = [];
  for (const entry of entries) {
    const task = sanitizeTask(entry);
    if (task === null) {
      skipped++;
      continue;
    }
    const checked = checkTask(task, now, repairs);
    if (checked !== null) tasks.push(checked);
  }
  if (tasks.length === 0) {
    if (entries.length === 0) return fail(IMPORT_MESSAGES.noTasks);
    return fail(
      skipped === entries.length ? unreadableEntries(skipped) : unusableEntries(entries.length),
    );
  }
  const days = new Set(tasks.map((task) => task.date)).size;
  return { ok: true, tasks, skipped, repairs, days, exportedAt };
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

/** One sentence per kind of repair or omission, in the order the review shows them. */
export function describeRepairs(repairs: ImportRepairs): string[] {
  const lines: string[] = [];
  const say = (n: number, one: string, many: string) => {
    if (n > 0) lines.push(`${n} ${n === 1 ? one : many}.`);
  };
  say(
    repairs.badDate,
    "task with no valid date was left out",
    "tasks with no valid date were left out",
  );
  say(repairs.noName, "task with no name was left out", "tasks with no name were left out");
  say(
    repairs.namesShortened,
    `name was shortened to ${TASK_NAME_MAX_LENGTH} characters`,
    `names were shortened to ${TASK_NAME_MAX_LENGTH} characters`,
  );
  say(
    repairs.runsLeftOut,
    "timer run dated before 2000 or in the future was left out",
    "timer runs dated before 2000 or in the future were left out",
  );
  say(
    repairs.runsCut,
    "timer run ending in the future was cut at now",
    "timer runs ending in the future were cut at now",
  );
  say(
    repairs.totalsRecounted,
    "task's total time was counted again from its timer runs",
    "tasks' total times were counted again from their timer runs",
  );
  say(
    repairs.timersStopped,
    "running timer with no valid start time was stopped",
    "running timers with no valid start time were stopped",
  );
  return lines;
}
