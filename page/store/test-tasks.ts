import type { Task } from "./task";

/** A stopped, pending task with the given changes, for tests. */
export function makeTask(overrides: Partial<Task> & Pick<Task, "id">): Task {
  return {
    name: overrides.id.toUpperCase(),
    date: "2025-06-01",
    completed: false,
    totalFocusTime: 0,
    isRunning: false,
    startedAt: null,
    focusIntervals: [],
    ...overrides,
  };
}
