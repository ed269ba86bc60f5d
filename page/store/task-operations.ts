import type { DateKey, Task, TaskResult } from "./task";
import { stopTaskTimer } from "./time";

export const DUPLICATE_NAME_ERROR = "A task with this name already exists for this date.";
export const EMPTY_NAME_ERROR = "Task name cannot be empty.";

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

/** Appends a new pending task for `date`; blank names fail silently, duplicates with a message. */
export function addTaskToList(
  list: Task[],
  name: string,
  date: DateKey,
  newId: () => string = () => crypto.randomUUID(),
): TaskListResult {
  const trimmed = name.trim();
  if (trimmed === "") return { tasks: list, result: { success: false } };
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
 * Pauses the task if it runs; otherwise starts it and stops every other running task at the same
 * `now`, so the ended run's interval ends exactly where the new run starts. Completed tasks never start.
 */
export function toggleRunningInList(list: Task[], id: string, now: number): Task[] {
  const target = list.find((task) => task.id === id);
  if (target === undefined || target.completed) return list;
  if (target.isRunning) {
    return list.map((task) => (task === target ? stopTaskTimer(task, now) : task));
  }
  return list.map((task) => {
    if (task === target) return { ...task, isRunning: true, startedAt: now };
    return task.isRunning ? stopTaskTimer(task, now) : task;
  });
}

/** Flips `completed`; a running task is stopped first, and un-completing never starts a timer. */
export function toggleCompletedInList(list: Task[], id: string, now: number): Task[] {
  const target = list.find((task) => task.id === id);
  if (target === undefined) return list;
  const flipped = target.completed
    ? { ...target, completed: false }
    : { ...stopTaskTimer(target, now), completed: true };
  return list.map((task) => (task === target ? flipped : task));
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
