import type { DateKey, Task } from "../../store/task";

export const POPUP_TASK_LIMIT = 5;

/** Today's open tasks in list order (the order the main window shows), cut to the popup's limit. */
export function selectPopupTasks(tasks: readonly Task[], todayKey: DateKey): Task[] {
  return tasks
    .filter((task) => task.date === todayKey && !task.completed)
    .slice(0, POPUP_TASK_LIMIT);
}
