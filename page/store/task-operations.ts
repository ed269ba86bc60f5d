import type { DateKey, Task, TaskResult } from "./task";
import { stopTaskTimer } from "./time";
import { TASK_NAME_MAX_LENGTH } from "../views/tasks/task-name-field";

export const DUPLICATE_NAME_ERROR = "A task with this name already exists for this date.";
export const EMPTY_NAME_ERROR = "Task name cannot be empty.";
export const LONG_NAME_ERROR = `Task name cannot be longer than ${TASK_NAME_MAX_LENGTH} characters.`;
export const CONTROL_CHARACTER_ERROR = "Task name cannot contain control characters.";

// C0 and C1 controls and DEL: a line break or escape in a name would break the rows, the tray
// text and the exports' lines. Typed names never hold them; pasted and scripted ones might.
const isControlCharacter = (unit: number) => unit < 0x20 || (unit >= 0x7f && unit <= 0x9f);

function hasControlCharacter(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    if (isControlCharacter(text.charCodeAt(i))) return true;
  }
  return false;
}

/**
 * What is wrong with a name the user gives for a new task (trimmed first), as the add form says
 * it; null when it may be added. Blank names have no message in the form, which keeps its button
 * disabled, but a caller without one (the command line) needs a text.
 */
export function typedNameError(name: string): string | null {
  const trimmed = name.trim();
  if (trimmed === "") return EMPTY_NAME_ERROR;
  if (trimmed.length > TASK_NAME_MAX_LENGTH) return LONG_NAME_ERROR;
  if (hasControlCharacter(trimmed)) return CONTROL_CHARACTER_ERROR;
  return null;
}

/** A list operation's new list together with the answer the form shows. */
export interface TaskListResult {
  tasks: Task[];
  result: TaskResult;
}

/**
 * Whether `date` already has a task named `candidate` (already trimmed), ignoring case.
 * Stored names are lower-cased but not trimmed, so a loaded " a" does not block "a".
 * `toLowerCase` is the locale-independent Unicode mapping.
 */
function hasDuplicateName(
  list: readonly Task[],
  date: DateKey,
  candidate: string,
  exceptId?: string,
): boolean {
  const lowered = candidate.toLowerCase();
  return list.some(
    (task) => task.date === date && task.id !== exceptId && task.name.toLowerCase() === lowered,
  );
}

/**
 * Appends a new pending task for `date`; blank names fail silently, duplicates and names with
 * control characters with a message. The length is the field's to bound (it stops typing at
 * the limit); a caller without one checks `typedNameError` first.
 */
export function addTaskToList(
  list: Task[],
  name: string,
  date: DateKey,
  newId: () => string = () => crypto.randomUUID(),
): TaskListResult {
  const trimmed = name.trim();
  if (trimmed === "") return { tasks: list, result: { success: false } };
  if (hasControlCharacter(trimmed)) {
    return { tasks: list, result: { success: false, error: CONTROL_CHARACTER_ERROR } };
  }
  if (hasDuplicateName(list, date, trimmed)) {
    return { tasks: list, result: { success: false, error: DUPLICATE_NAME_ERROR } };
  }
  const task: Task = {
    id: newId(),
    name: trimmed,
    date,
    completed: false,
    totalFocusTime: 0,
    isRunning: false,
    startedAt: null,
    focusIntervals: [],
  };
  return { tasks: [...list, task], result: { success: true } };
}

/** Renames one task; the emptiness check comes before the lookup, so it answers even for a lost id. */
export function renameTaskInList(list: Task[], id: string, name: string): TaskListResult {
  const trimmed = name.trim();
  if (trimmed === "") return { tasks: list, result: { success: false, error: EMPTY_NAME_ERROR } };
  const target = list.find((task) => task.id === id);
  if (target === undefined) return { tasks: list, result: { success: false } };
  if (hasDuplicateName(list, target.date, trimmed, id)) {
    return { tasks: list, result: { success: false, error: DUPLICATE_NAME_ERROR } };
  }
  return {
    tasks: list.map((task) => (task === target ? { ...task, name: trimmed } : task)),
    result: { success: true },
  };
}

/**
 * Starts the task at `now` and stops every other running task at the same `now`, so an ended
 * run's interval ends exactly where the new run starts. A task already running, a completed
 * task and a missing id leave the list as it is: starting twice is starting once.
 */
export function startTaskInList(list: Task[], id: string, now: number): Task[] {
  const target = list.find((task) => task.id === id);
  if (target === undefined || target.completed || target.isRunning) return list;
  return list.map((task) => {
    if (task === target) return { ...task, isRunning: true, startedAt: now };
    return task.isRunning ? stopTaskTimer(task, now) : task;
  });
}

/** Ends the task's run at `now`; a task that is not running (or is missing) is left as it is. */
export function pauseTaskInList(list: Task[], id: string, now: number): Task[] {
  const target = list.find((task) => task.id === id);
  if (target === undefined || !target.isRunning) return list;
  return list.map((task) => (task === target ? stopTaskTimer(task, now) : task));
}

/**
 * Sets `completed`; completing stops a run at `now` first, and un-completing never starts a
 * timer. A task already so is left as it is.
 */
export function setCompletedInList(
  list: Task[],
  id: string,
  completed: boolean,
  now: number,
): Task[] {
  const target = list.find((task) => task.id === id);
  if (target === undefined) return list;
  if (target.completed === completed && !(completed && target.isRunning)) return list;
  const next = completed
    ? { ...stopTaskTimer(target, now), completed: true }
    : { ...target, completed: false };
  return list.map((task) => (task === target ? next : task));
}

/**
 * What a click on the task's timer button asks for, decided from the list the user clicked on
 * (`seen`): pause it if it ran there, else start it. The answer is the change itself, not a
 * flip, so applying it again on a list that already shows it (the other window made the same
 * click, or a save failed and the change is applied again) changes nothing.
 */
export function runningClick(seen: readonly Task[], id: string, now: number) {
  const running = seen.find((task) => task.id === id)?.isRunning === true;
  return (list: Task[]) =>
    running ? pauseTaskInList(list, id, now) : startTaskInList(list, id, now);
}

/** What a click on the task's completion box asks for, decided from `seen` as `runningClick`. */
export function completedClick(seen: readonly Task[], id: string, now: number) {
  const completed = seen.find((task) => task.id === id)?.completed !== true;
  return (list: Task[]) => setCompletedInList(list, id, completed, now);
}

/** Pauses the task if it runs, otherwise starts it: a click applied to the list it was made on. */
export function toggleRunningInList(list: Task[], id: string, now: number): Task[] {
  return runningClick(list, id, now)(list);
}

/** Flips `completed`: a click applied to the list it was made on. */
export function toggleCompletedInList(list: Task[], id: string, now: number): Task[] {
  return completedClick(list, id, now)(list);
}

/** Removes the task; a run in progress is discarded without an interval. */
export function deleteTaskFromList(list: Task[], id: string): Task[] {
  const next = list.filter((task) => task.id !== id);
  return next.length === list.length ? list : next;
}

/**
 * Moves the selected date's pending tasks, in their new order, to the end of the list. Every
 * other task keeps its relative order, so other dates and the completed list do not change.
 *
 * The order is taken by id and the records come from `list`: a drag can outlast a reload from
 * the other window, and writing its stale copies back would undo that window's changes or bring
 * back a deleted task. Pending tasks missing from `orderedPending` follow in their present order.
 */
export function reorderPendingInList(
  list: Task[],
  selectedDate: DateKey,
  orderedPending: readonly Task[],
): Task[] {
  const isMoved = (task: Task) => task.date === selectedDate && !task.completed;
  const pending = list.filter(isMoved);
  const rank = new Map<string, number>();
  orderedPending.forEach((task, index) => {
    if (!rank.has(task.id)) rank.set(task.id, index);
  });
  const reordered = pending
    .map((task, index) => ({ task, key: rank.get(task.id) ?? orderedPending.length + index }))
    .sort((a, b) => a.key - b.key)
    .map(({ task }) => task);
  return [...list.filter((task) => !isMoved(task)), ...reordered];
}

/** The empty list. */
export function clearTaskList(): Task[] {
  return [];
}
