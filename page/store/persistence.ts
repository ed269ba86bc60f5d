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
    if (typeof start === "number" && typeof end === "number" && end >= start) {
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
    totalFocusTime: typeof value.totalFocusTime === "number" ? value.totalFocusTime : 0,
    isRunning: value.isRunning === true,
    startedAt: typeof value.startedAt === "number" ? value.startedAt : null,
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

/**
 * The stored list. An absent key is the first run: the sample tasks are stored and returned.
 * Anything unreadable loads as the empty list, rejected elements are dropped.
 */
export function loadTasks(storage: Storage | null = defaultStorage()): Task[] {
  let text: string | null;
  try {
    if (storage === null) return [];
    text = storage.getItem(TASKS_KEY);
  } catch {
    return [];
  }
  if (text === null) {
    const samples = createSampleTasks();
    saveTasks(samples, storage);
    return samples;
  }
  return parseStoredTasks(text);
}

/**
 * Keeps `text` under the first backup key that is free or already holds it. Returns false when
 * it could not be kept (storage full or unavailable).
 */
export function keepBackup(text: string, storage: Storage): boolean {
  try {
    for (let n = 1; n <= MAX_BACKUPS; n++) {
      const key = n === 1 ? BACKUP_KEY : `${BACKUP_KEY}-${n}`;
      const kept = storage.getItem(key);
      if (kept === text) return true;
      if (kept === null) {
        storage.setItem(key, text);
        return true;
      }
    }
  } catch {
    // Full or unavailable storage: report that nothing was kept.
  }
  return false;
}

// The text each storage was last seen holding in clean form, so a save after our own write
// does not parse the old list again.
const knownClean = new WeakMap<Storage, string>();

/**
 * Writes the list under "norva-tasks". Stored text that would not survive a load and save
 * unchanged (not JSON, not an array, dropped or retyped elements) is first copied aside with
 * `keepBackup`; when that copy cannot be made the write is skipped, so the text is never lost.
 * Failures are ignored: memory stays authoritative and the next change tries again.
 */
export function saveTasks(
  tasks: readonly Task[],
  storage: Storage | null = defaultStorage(),
): void {
  if (storage === null) return;
  try {
    const text = serializeTasks(tasks);
    const stored = storage.getItem(TASKS_KEY);
    if (stored !== null && stored !== text && stored !== knownClean.get(storage)) {
      if (!isCleanStoredText(stored) && !keepBackup(stored, storage)) return;
    }
    storage.setItem(TASKS_KEY, text);
    knownClean.set(storage, text);
  } catch {
    // Storage full or unavailable: keep working from memory.
  }
}

/** True when stored text reads back whole: loading and saving it would write the same text. */
function isCleanStoredText(text: string): boolean {
  return serializeTasks(parseStoredTasks(text)) === text;
}
