import { Pause, Pencil, Play, Trash } from "lucide-react";
import { memo, useState } from "react";
import type { Task, TaskResult } from "../../store/task";
import { Button } from "../../widgets/button";
import { mergeClassNames } from "../../widgets/merge-class-names";
import { CompletionBox } from "../tasks/completion-box";
import { RenameTaskForm } from "../tasks/rename-task-form";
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
            <Button
              variant={isRunning ? "default" : "ghost"}
              size="icon-xs"
              aria-label={`${isRunning ? "Pause" : "Play"} ${name}`}
              title={isRunning ? "Pause" : "Play"}
              onClick={() => onToggleRunning(task.id)}
            >
              {isRunning ? <Pause /> : <Play />}
            </Button>
            <Button
              variant="ghost"
              size="icon-xs"
              aria-label={`Rename ${name}`}
              title="Rename"
              onClick={() => setIsRenaming(true)}
            >
              <Pencil />
            </Button>
            <Button
              variant="ghost"
              size="icon-xs"
              aria-label={`Delete ${name}`}
              title="Delete"
              className="text-muted-foreground hover:text-destructive"
              onClick={() => onRequestDelete(task)}
            >
              <Trash />
            </Button>
            <CompletionBox task={task} onToggle={() => onToggleCompleted(task.id)} />
          </div>
        </div>
      )}
    </li>
  );
});
