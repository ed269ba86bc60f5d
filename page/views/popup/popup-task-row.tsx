import { memo, useState } from "react";
import type { Task, TaskResult } from "../../store/task";
import { mergeClassNames } from "../../widgets/merge-class-names";
import { RenameTaskForm } from "../tasks/rename-task-form";
import { TaskActions } from "../tasks/task-actions";
import { TaskTime } from "../tasks/task-time";

interface PopupTaskRowProps {
  task: Task;
  onToggleRunning: (id: string) => void;
  onToggleCompleted: (id: string) => void;
  onRename: (id: string, name: string) => TaskResult;
  onRequestDelete: (task: Task) => void;
}

/** The popup's compact row: no handle, no running dot, no movement. Memoised like the main rows. */
export const PopupTaskRow = memo(function PopupTaskRow({
  task,
  onToggleRunning,
  onToggleCompleted,
  onRename,
  onRequestDelete,
}: PopupTaskRowProps) {
  const [isRenaming, setIsRenaming] = useState(false);
  const { name, isRunning } = task;

  return (
    <li
      data-slot="popup-task-row"
      className={mergeClassNames(
        "flex flex-col gap-2 rounded-lg border px-3 py-2.5 text-sm text-card-foreground",
        isRunning ? "border-emerald-500/50 bg-emerald-500/10" : "border-border bg-card",
      )}
    >
      {isRenaming ? (
        <RenameTaskForm
          taskId={task.id}
          initialName={name}
          onRename={onRename}
          onDone={() => setIsRenaming(false)}
        />
      ) : (
        <div className="flex items-center justify-between gap-2">
          <div className="min-w-0 flex-1">
            <p data-slot="task-name" className="truncate text-xs font-medium">
              {name}
            </p>
            <p
              data-slot="task-time"
              className="font-mono text-[11px] text-muted-foreground tabular-nums"
            >
              <TaskTime task={task} />
            </p>
          </div>
          <div className="flex shrink-0 items-center gap-0.5">
            <TaskActions
              task={task}
              compact
              onToggleRunning={onToggleRunning}
              onStartRename={() => setIsRenaming(true)}
              onRequestDelete={onRequestDelete}
              onToggleCompleted={onToggleCompleted}
            />
          </div>
        </div>
      )}
    </li>
  );
});
