import type { DateKey, Task } from "./task";
import { parseStoredTasks, serializeTasks } from "./persistence";
import { getTodayKey, parseDateKey, shiftDateKey } from "./time";

/**
 * Days older than this (in days before today) leave local storage for the archive file, so the
 * list never reaches the storage quota however many years it holds. The analytics look back 90
 * days at most, so every choice keeps what they need in the list. 0 keeps everything in the list.
 */
export const ARCHIVE_AFTER_CHOICES = [0, 180, 365, 730] as const;
export type ArchiveAfterDays = (typeof ARCHIVE_AFTER_CHOICES)[number];
export const DEFAULT_ARCHIVE_AFTER_DAYS: ArchiveAfterDays = 365;

/**
 * The first day that stays in the list; earlier days are archived. Null: nothing is archived.
 * Counted back from today, or from the list's latest day when that is earlier: a clock set far
 * ahead must not send the whole list to the archive.
 */
export function archiveCutoff(
  now: number,
  afterDays: ArchiveAfterDays,
  list: readonly Task[],
): DateKey | null {
  if (afterDays === 0 || list.length === 0) return null;
  let latest = list[0]!.date;
  for (const task of list) if (task.date > latest) latest = task.date;
  const today = getTodayKey(now);
  return shiftDateKey(parseDateKey(latest < today ? latest : today), -afterDays);
}

/** The tasks of days before `cutoff` that can move now: a running timer stays in the list. */
export function tasksToArchive(list: readonly Task[], cutoff: DateKey): Task[] {
  return list.filter((task) => task.date < cutoff && !task.isRunning);
}

/**
 * The archive with `moved` in it: a task already there (same id) is replaced by the moved copy,
 * which is the newer one (it was in the list); the others are added. Kept in date order, so the
 * file reads like the list did.
 */
export function mergeIntoArchive(archive: readonly Task[], moved: readonly Task[]): Task[] {
  const movedIds = new Set(moved.map((task) => task.id));
  const kept = archive.filter((task) => !movedIds.has(task.id));
  // A stable sort keeps each day's own order.
  return [...kept, ...moved].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

/**
 * The list without the tasks that were archived, as each was archived. A task changed since (by
 * the other window, between reading the list and writing the archive) stays, so no change is
 * lost; the next pass archives it as it is then.
 */
export function withoutArchived(list: readonly Task[], archived: readonly Task[]): Task[] {
  const stored = new Map(archived.map((task) => [task.id, serializeTasks([task])]));
  const next = list.filter((task) => stored.get(task.id) !== serializeTasks([task]));
  return next.length === list.length ? (list as Task[]) : next;
}

/** The archived tasks in the archive file's text; the file holds the list's stored form. */
export function parseArchive(text: string | null): Task[] {
  return text === null ? [] : parseStoredTasks(text);
}

/**
 * Archived and listed tasks together, for export and backups: the list's copy wins where an id
 * is in both (it is the newer one), and archived days come first.
 */
export function withArchive(archive: readonly Task[], list: readonly Task[]): Task[] {
  const listed = new Set(list.map((task) => task.id));
  return [...archive.filter((task) => !listed.has(task.id)), ...list];
}

/**
 * Where a list that came in whole (the merge of every device's changes) goes: the days before
 * `cutoff` belong in the archive, the rest in the list. `list` is the incoming list without the
 * archived tasks the archive already holds as they are; `toArchive` are the older ones it does
 * not (new, or changed elsewhere), to be written to the archive before they leave the list. A
 * running task stays in the list whatever its day, as the archive pass leaves it.
 */
export function splitAtArchive(
  incoming: readonly Task[],
  archive: readonly Task[],
  cutoff: DateKey,
): { list: Task[]; toArchive: Task[] } {
  const archived = new Map(archive.map((task) => [task.id, serializeTasks([task])]));
  const list: Task[] = [];
  const toArchive: Task[] = [];
  for (const task of incoming) {
    if (task.date >= cutoff || task.isRunning) list.push(task);
    else if (archived.get(task.id) !== serializeTasks([task])) {
      list.push(task);
      toArchive.push(task);
    }
  }
  return { list, toArchive };
}
