import type { DateKey, Task } from "./task";
import { stopTaskTimer } from "./time";
import { TASK_NAME_MAX_LENGTH } from "../views/tasks/task-name-field";
import { cutName } from "./task-name-bound";

/** The part of a read file that Merge and Replace use; an `ok` import result is one. */
export interface ImportSource {
  tasks: readonly Task[];
  exportedAt: number | null;
}

/**
 * The latest moment a task's record knows of: its last interval end, or the start of its run.
 * A task whose timer runs in the current list is still being recorded, so it counts as newest.
 */
function lastActivity(task: Task, runsHere: boolean): number {
  if (runsHere && task.isRunning) return Infinity;
  let latest = -Infinity;
  for (const { end } of task.focusIntervals) latest = Math.max(latest, end);
  if (task.isRunning && task.startedAt !== null) latest = Math.max(latest, task.startedAt);
  return latest;
}

/**
 * Where the file's runs are ended: at the export time, up to which the file saw them running, so
 * no time it recorded is lost and none after it is invented. A bare stored list has no export
 * time; the latest moment it records anywhere is then the furthest it vouches for. Never after
 * `now`: a file from a clock that runs ahead must not add time that has not passed.
 */
export function runStopMoment(source: ImportSource, now: number): number {
  let at = source.exportedAt;
  if (at === null) {
    at = -Infinity;
    for (const task of source.tasks) at = Math.max(at, lastActivity(task, false));
  }
  return Math.min(at, now);
}

/**
 * Ends every run of the file's tasks in `fromFile` at `stopAt`. A run in a file is never resumed:
 * it was running when the file was written, perhaps days ago, and going on from its old start
 * would count all the time since then.
 */
function endFileRuns(list: Task[], fromFile: ReadonlySet<number>, stopAt: number): Task[] {
  return list.map((task, index) =>
    fromFile.has(index) && task.isRunning ? stopTaskTimer(task, stopAt) : task,
  );
}

const key = (name: string) => name.toLowerCase();

/**
 * `name`, or "name (imported)", "name (imported 2)", … — the first not yet taken on its date. The
 * name is cut before the suffix where needed, so the result stays within the add form's length.
 */
function freeName(name: string, taken: ReadonlySet<string>): string {
  if (!taken.has(key(name))) return name;
  for (let n = 1; ; n++) {
    const suffix = n === 1 ? " (imported)" : ` (imported ${n})`;
    const candidate = `${cutName(name, TASK_NAME_MAX_LENGTH - suffix.length)}${suffix}`;
    if (!taken.has(key(candidate))) return candidate;
  }
}

/**
 * Renames the file's tasks whose name another task of the same date already has, ignoring case,
 * as adding a task would refuse it. Tasks already in the list keep their names; among the file's
 * own, the first in list order keeps it. Renaming keeps both tasks and their time.
 */
function keepNamesUnique(list: Task[], fromFile: ReadonlySet<number>): Task[] {
  const taken = new Map<DateKey, Set<string>>();
  const takenOn = (date: DateKey) => {
    let names = taken.get(date);
    if (names === undefined) taken.set(date, (names = new Set()));
    return names;
  };
  list.forEach((task, index) => {
    if (!fromFile.has(index)) takenOn(task.date).add(key(task.name));
  });
  return list.map((task, index) => {
    if (!fromFile.has(index)) return task;
    const names = takenOn(task.date);
    const name = freeName(task.name, names);
    names.add(key(name));
    return name === task.name ? task : { ...task, name };
  });
}

/**
 * The file's tasks merged into the current list. A task with a new id is appended, in the
 * file's order. For an id already in the list the newer record is kept whole, in the list's
 * place: the later of last interval end and run start wins, and on a tie the current one stays
 * (an import never replaces something with an equal copy). A task whose timer runs here always
 * stays, so a live run is never thrown away. Every run from the file is ended (see
 * `runStopMoment`). Names stay unique per date.
 */
export function mergeTasks(current: readonly Task[], imported: ImportSource, now: number): Task[] {
  const merged = [...current];
  const fromFile = new Set<number>();
  const indexById = new Map<string, number>();
  current.forEach((task, index) => {
    if (!indexById.has(task.id)) indexById.set(task.id, index);
  });

  for (const task of imported.tasks) {
    const at = indexById.get(task.id);
    if (at === undefined) {
      indexById.set(task.id, merged.length);
      fromFile.add(merged.length);
      merged.push(task);
      continue;
    }
    const kept = merged[at]!;
    if (lastActivity(task, false) > lastActivity(kept, !fromFile.has(at))) {
      merged[at] = task;
      fromFile.add(at);
    }
  }

  const settled = endFileRuns(merged, fromFile, runStopMoment(imported, now));
  return keepNamesUnique(settled, fromFile);
}

/**
 * The file's tasks in place of the current list, as merged into an empty one: an id the file
 * lists twice is kept once (the newer copy), every run from the file is ended, and names stay
 * unique per date.
 */
export function replaceTasks(imported: ImportSource, now: number): Task[] {
  return mergeTasks([], imported, now);
}
