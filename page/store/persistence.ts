import type { FocusInterval, Task } from "./task";
import { createSampleTasks } from "./sample-tasks";

export const TASKS_KEY = "norva-tasks";
/**
 * Copies of stored task text that could not be read whole. The first copy goes to
 * "norva-backup"; a later copy that differs goes to the first free key of "norva-backup-2",
 * "norva-backup-3", …, so an earlier copy is never overwritten and the same text is kept once.
 */
export const BACKUP_KEY = "norva-backup";
// Only a storage that never reports a free key would reach this; it stops the scan.
const MAX_BACKUPS = 1000;

type StoredObject = Record<string, unknown>;

const isObject = (value: unknown): value is StoredObject =>
  typeof value === "object" && value !== null;

// JSON.parse reads 1e999 as Infinity, which JSON.stringify writes back as null: a stored number
// that is not finite would show one thing now and another after a restart.
const isFiniteNumber = (value: unknown): value is number => Number.isFinite(value);

/** The page's local storage, or null where the web view denies it. */
function defaultStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** Keeps the well-formed intervals (numeric `start` ≤ `end`) of a stored value, in order. */
export function sanitizeIntervals(value: unknown): FocusInterval[] {
  if (!Array.isArray(value)) return [];
  const intervals: FocusInterval[] = [];
  for (const item of value) {
    if (!isObject(item)) continue;
    const { start, end } = item;
    if (isFiniteNumber(start) && isFiniteNumber(end) && end >= start) {
      intervals.push({ start, end });
    }
  }
  return intervals;
}

/**
 * Rebuilds one stored element as a `Task`, or null when it has no text `id`, `name` and `date`.
 * Only field types are repaired; contents (an empty name, a repeated id) pass as they are.
 */
export function sanitizeTask(value: unknown): Task | null {
  if (!isObject(value)) return null;
  const { id, name, date } = value;
  if (typeof id !== "string" || typeof name !== "string" || typeof date !== "string") return null;
  return {
    id,
    name,
    date,
    completed: value.completed === true,
    totalFocusTime: isFiniteNumber(value.totalFocusTime) ? value.totalFocusTime : 0,
    isRunning: value.isRunning === true,
    startedAt: isFiniteNumber(value.startedAt) ? value.startedAt : null,
    focusIntervals: sanitizeIntervals(value.focusIntervals),
  };
}

/** The tasks readable from stored text; unreadable text and non-arrays give the empty list. */
export function parseStoredTasks(text: string): Task[] {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.map(sanitizeTask).filter((task): task is Task => task !== null);
}

/** Compact JSON with the keys in their fixed order, whatever order the records were built in. */
export function serializeTasks(tasks: readonly Task[]): string {
  return JSON.stringify(
    tasks.map((task) => ({
      id: task.id,
      name: task.name,
      date: task.date,
      completed: task.completed,
      totalFocusTime: task.totalFocusTime,
      isRunning: task.isRunning,
      startedAt: task.startedAt,
      focusIntervals: task.focusIntervals.map(({ start, end }) => ({ start, end })),
    })),
  );
}

/** What "norva-tasks" holds now: its text (null when absent) and the tasks readable from it. */
export type StoredList =
  | { readable: true; text: string | null; tasks: Task[] }
  | { readable: false; failure: SaveFailure };

/** Reads the stored list without writing anything. */
export function readStoredList(storage: Storage | null = defaultStorage()): StoredList {
  if (storage === null) return { readable: false, failure: unavailable("it is turned off") };
  let text: string | null;
  try {
    text = storage.getItem(TASKS_KEY);
  } catch (error) {
    return { readable: false, failure: describeFailure(error) };
  }
  return { readable: true, text, tasks: text === null ? [] : parseStoredTasks(text) };
}

/**
 * The stored list. An absent key is the first run: the sample tasks are stored and returned.
 * Anything unreadable loads as the empty list, rejected elements are dropped.
 */
export function loadTasks(storage: Storage | null, now: number): Task[] {
  const stored = readStoredList(storage);
  if (!stored.readable) return [];
  if (stored.text === null) {
    const samples = createSampleTasks(now);
    saveTasks(samples, storage);
    return samples;
  }
  return stored.tasks;
}

/**
 * Keeps `text` under the first backup key that is free or already holds it. Returns false when
 * it could not be kept (storage full or unavailable).
 */
export function keepBackup(text: string, storage: Storage, baseKey = BACKUP_KEY): boolean {
  try {
    for (let n = 1; n <= MAX_BACKUPS; n++) {
      const key = n === 1 ? baseKey : `${baseKey}-${n}`;
      const kept = storage.getItem(key);
      if (kept === text) return true;
      if (kept === null) {
        storage.setItem(key, text);
        return true;
      }
    }
  } catch {
    // Full or unavailable storage: the caller decides what an unkept copy means.
  }
  return false;
}

/** Why a save did not happen, in words the notice can show after "Norva can't save your changes: ". */
export interface SaveFailure {
  kind: "quota" | "unavailable" | "unkept";
  reason: string;
}

export type SaveResult = { saved: true } | { saved: false; failure: SaveFailure };

const unavailable = (detail: string): SaveFailure => ({
  kind: "unavailable",
  reason: `the browser storage is not available (${detail})`,
});

function isQuotaError(error: unknown): boolean {
  // WebKit and Chromium name it; older engines only give the legacy code 22.
  return (
    error instanceof DOMException && (error.name === "QuotaExceededError" || error.code === 22)
  );
}

function describeFailure(error: unknown): SaveFailure {
  if (isQuotaError(error)) {
    return { kind: "quota", reason: "the task list has reached the storage limit" };
  }
  // A DOMException is not an Error in every engine, but always has a message.
  const message = (error as { message?: unknown } | null)?.message;
  return unavailable(typeof message === "string" ? message : String(error));
}

export interface SaveOptions {
  /**
   * Stored text known to be kept outside local storage (the text read at start-up, once the host
   * has said it copied the storage database at this start): when local storage has no room for
   * a backup key, it may still be written over.
   */
  keptElsewhere?: string | null;
}

// The text each storage was last seen holding in clean form, so a save after our own write
// does not parse the old list again.
const knownClean = new WeakMap<Storage, string>();

/**
 * Writes the list under "norva-tasks" and says whether it did. Stored text that would not
 * survive a load and save unchanged (not JSON, not an array, dropped or retyped elements) is
 * first copied aside with `keepBackup`; when no copy can be made and the text is not kept
 * elsewhere, nothing is written and the failure says why, so that text is never lost.
 */
export function saveTasks(
  tasks: readonly Task[],
  storage: Storage | null = defaultStorage(),
  options: SaveOptions = {},
): SaveResult {
  if (storage === null) return { saved: false, failure: unavailable("it is turned off") };
  try {
    const text = serializeTasks(tasks);
    const stored = storage.getItem(TASKS_KEY);
    if (stored !== null && stored !== text && stored !== knownClean.get(storage)) {
      if (
        !isCleanStoredText(stored) &&
        !keepBackup(stored, storage) &&
        stored !== options.keptElsewhere
      ) {
        return {
          saved: false,
          failure: {
            kind: "unkept",
            reason:
              "the list stored before could not be read whole and there is no room to keep a copy of it",
          },
        };
      }
    }
    storage.setItem(TASKS_KEY, text);
    knownClean.set(storage, text);
    return { saved: true };
  } catch (error) {
    return { saved: false, failure: describeFailure(error) };
  }
}

/** True when stored text reads back whole: loading and saving it would write the same text. */
function isCleanStoredText(text: string): boolean {
  return serializeTasks(parseStoredTasks(text)) === text;
}
