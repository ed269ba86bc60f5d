import { GripVertical } from "lucide-react";
import { memo, useContext, useState } from "react";
import type { Task, TaskResult } from "../../store/task";
import { mergeClassNames } from "../../widgets/merge-class-names";
import { RenameTaskForm } from "./rename-task-form";
import { TaskActions } from "./task-actions";
import { TaskTime } from "./task-time";
import { DragStartContext, RowFramesContext } from "./row-frames";

interface TaskRowProps {
  task: Task;
  allowReorder?: boolean;
  onToggleRunning?: (id: string) => void;
  onToggleCompleted: (id: string) => void;
  onRename: (id: string, name: string) => TaskResult;
  onRequestDelete: (task: Task) => void;
}

// Memoised: a change to one task, or a tick, leaves the other rows of the day alone.
export const TaskRow = memo(function TaskRow({
  task,
  allowReorder = false,
  onToggleRunning,
  onToggleCompleted,
  onRename,
  onRequestDelete,
}: TaskRowProps) {
  const [isRenaming, setIsRenaming] = useState(false);
  const { ReorderableRow, StaticRow } = useContext(RowFramesContext);
  const { name, completed, isRunning } = task;

  const content = isRenaming ? (
    <RenameTaskForm
      taskId={task.id}
      initialName={name}
      onRename={onRename}
      onDone={() => setIsRenaming(false)}
    />
  ) : (
    <div className="flex items-center justify-between gap-3">
      <div className="flex min-w-0 items-center gap-2.5">
        {allowReorder && <DragHandle />}
        {isRunning && (
          <span aria-hidden="true" className="size-2 shrink-0 rounded-full bg-emerald-500" />
        )}
        <span
          data-slot="task-name"
          className={mergeClassNames(
            "truncate font-medium",
            completed && "text-muted-foreground line-through",
          )}
        >
          {name}
        </span>
      </div>
      <div className="flex shrink-0 items-center gap-1.5">
        <span
          data-slot="task-time"
          className={mergeClassNames(
            "mr-1 font-mono text-xs tabular-nums",
            isRunning
              ? "font-semibold text-emerald-600 dark:text-emerald-400"
              : "text-muted-foreground",
          )}
        >
          <TaskTime task={task} />
        </span>
        <TaskActions
          task={task}
          onToggleRunning={onToggleRunning}
          onStartRename={() => setIsRenaming(true)}
          onRequestDelete={onRequestDelete}
          onToggleCompleted={onToggleCompleted}
        />
      </div>
    </div>
  );

  // "relative" gives each row its own paint layer, so a tick repaints the running row's time
  // and reuses the other rows' recorded painting instead of repainting the whole list.
  const className = mergeClassNames(
    "relative flex flex-col gap-2 rounded-lg border px-4 py-3 text-sm text-card-foreground transition-colors select-none",
    isRunning ? "border-emerald-500/50 bg-emerald-500/10" : "border-border bg-card",
  );

  return allowReorder ? (
    <ReorderableRow id={task.id} className={className}>
      {content}
    </ReorderableRow>
  ) : (
    <StaticRow className={className}>{content}</StaticRow>
  );
});

// For the pointer only: from the keyboard the row itself is picked up and moved (the list's
// keyboard reordering), so the handle is no tab stop and not announced.
function DragHandle() {
  const startDrag = useContext(DragStartContext);
  return (
    <button
      type="button"
      tabIndex={-1}
      aria-hidden="true"
      title="Drag to reorder"
      data-slot="drag-handle"
      className="cursor-grab touch-none text-muted-foreground hover:text-foreground active:cursor-grabbing"
      onPointerDown={(event) => startDrag?.(event)}
    >
      <GripVertical aria-hidden="true" className="size-4" />
    </button>
  );
}
