import { AnimatePresence } from "motion/react";
import type { Task, TaskResult } from "../../store/task";
import { TaskRow } from "./task-row";

interface CompletedTaskListProps {
  tasks: Task[];
  onToggleCompleted: (id: string) => void;
  onRename: (id: string, name: string) => TaskResult;
  onRequestDelete: (task: Task) => void;
}

/** The day's finished tasks: no timer button, no handle, no reordering. */
export function CompletedTaskList({ tasks, ...rowHandlers }: CompletedTaskListProps) {
  return (
    <ul aria-label="Completed tasks" className="flex flex-col gap-2">
      <AnimatePresence initial={false}>
        {tasks.map((task) => (
          <TaskRow key={task.id} task={task} {...rowHandlers} />
        ))}
      </AnimatePresence>
    </ul>
  );
}
