import { Pause, Pencil, Play, Trash } from "lucide-react";
import type { Task } from "../../store/task";
import { Button } from "../../widgets/button";
import { CompletionBox } from "./completion-box";

interface TaskActionsProps {
  task: Task;
  /** The popup's smaller buttons and shorter titles. */
  compact?: boolean;
  /** Without it (the completed list) there is no play/pause button. */
  onToggleRunning?: (id: string) => void;
  onStartRename: () => void;
  onRequestDelete: (task: Task) => void;
  onToggleCompleted: (id: string) => void;
}

/**
 * A row's buttons, the same in both windows: play/pause, rename, delete and the completion box.
 * The accessible names are the same in both, so a task's controls are found the same way.
 */
export function TaskActions({
  task,
  compact = false,
  onToggleRunning,
  onStartRename,
  onRequestDelete,
  onToggleCompleted,
}: TaskActionsProps) {
  const { name, isRunning, completed } = task;
  const size = compact ? "icon-xs" : "icon-sm";
  // The compact size draws its icons at 12 px by itself.
  const iconClass = compact ? undefined : "size-3.5";
  const timer = isRunning ? "Pause" : "Play";
  return (
    <>
      {!completed && onToggleRunning && (
        <Button
          variant={isRunning ? "default" : "ghost"}
          size={size}
          aria-label={`${timer} timer for ${name}`}
          title={compact ? timer : `${timer} timer`}
          onClick={() => onToggleRunning(task.id)}
        >
          {isRunning ? <Pause className={iconClass} /> : <Play className={iconClass} />}
        </Button>
      )}
      <Button
        variant="ghost"
        size={size}
        aria-label={`Rename ${name}`}
        title={compact ? "Rename" : "Rename task"}
        className={compact ? undefined : "text-muted-foreground hover:text-foreground"}
        onClick={onStartRename}
      >
        <Pencil className={iconClass} />
      </Button>
      <Button
        variant="ghost"
        size={size}
        aria-label={`Delete ${name}`}
        title={compact ? "Delete" : "Delete task"}
        className="text-muted-foreground hover:text-destructive"
        onClick={() => onRequestDelete(task)}
      >
        <Trash className={iconClass} />
      </Button>
      <CompletionBox task={task} onToggle={() => onToggleCompleted(task.id)} />
    </>
  );
}
