import type { Task } from "../../store/task";
import { useCurrentTime } from "../../store/tasks-store";
import { formatDuration, getTotalFocusSeconds } from "../../store/time";

/**
 * A task's time as "HH:MM:SS". Only a running task's text follows the clock, so a tick redraws
 * this one text rather than the rows around it.
 */
export function TaskTime({ task }: { task: Task }) {
  return task.isRunning ? <LiveTaskTime task={task} /> : formatDuration(task.totalFocusTime);
}

function LiveTaskTime({ task }: { task: Task }) {
  return formatDuration(getTotalFocusSeconds(task, useCurrentTime()));
}
