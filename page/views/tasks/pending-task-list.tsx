import { useId, useRef } from "react";
import type { Task, TaskResult } from "../../store/task";
import { REORDER_HINT, ReorderHintContext } from "./reorder-hint";
import { RowFramesContext, useRowFrames } from "./row-frames";
import { TaskRow } from "./task-row";

interface PendingTaskListProps {
  tasks: Task[];
  onReorder: (tasks: Task[]) => void;
  onToggleRunning: (id: string) => void;
  onToggleCompleted: (id: string) => void;
  onRename: (id: string, name: string) => TaskResult;
  onRequestDelete: (task: Task) => void;
}

/**
 * The day's open tasks, reorderable by the row handles or the keyboard. The list kit works on
 * task ids rather than task records: a reload from the other window replaces every record, and
 * a drag or keyboard grab in progress must still recognise its rows.
 */
export function PendingTaskList({ tasks, onReorder, ...rowHandlers }: PendingTaskListProps) {
  const hintId = useId();
  const listRef = useRef<HTMLUListElement>(null);
  const frames = useRowFrames(listRef);
  const reorder = (ids: string[]) => {
    const byId = new Map(tasks.map((task) => [task.id, task]));
    onReorder(ids.flatMap((id) => byId.get(id) ?? []));
  };

  return (
    <ReorderHintContext value={hintId}>
      <p id={hintId} hidden>
        {REORDER_HINT}
      </p>
      <RowFramesContext value={frames}>
        <frames.PendingList
          ref={listRef}
          ids={tasks.map((task) => task.id)}
          onReorder={reorder}
          label="Pending tasks"
          className="flex flex-col gap-2"
        >
          {tasks.map((task) => (
            <TaskRow key={task.id} task={task} allowReorder {...rowHandlers} />
          ))}
        </frames.PendingList>
      </RowFramesContext>
    </ReorderHintContext>
  );
}
