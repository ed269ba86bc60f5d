import { useRef } from "react";
import type { Task, TaskResult } from "../../store/task";
import { RowFramesContext, useRowFrames } from "./row-frames";
import { TaskRow } from "./task-row";

interface CompletedTaskListProps {
  tasks: Task[];
  onToggleCompleted: (id: string) => void;
  onRename: (id: string, name: string) => TaskResult;
  onRequestDelete: (task: Task) => void;
}

/** The day's finished tasks: no timer button, no handle, no reordering. */
export function CompletedTaskList({ tasks, ...rowHandlers }: CompletedTaskListProps) {
  const listRef = useRef<HTMLUListElement>(null);
  const frames = useRowFrames(listRef);
  return (
    <RowFramesContext value={frames}>
      <frames.CompletedList ref={listRef} label="Completed tasks" className="flex flex-col gap-2">
        {tasks.map((task) => (
          <TaskRow key={task.id} task={task} {...rowHandlers} />
        ))}
      </frames.CompletedList>
    </RowFramesContext>
  );
}
