import { Check } from "lucide-react";
import type { Task } from "../../store/task";
import { mergeClassNames } from "../../widgets/merge-class-names";

/** The small square that ticks a task off or back; a button with the checkbox role. */
export function CompletionBox({ task, onToggle }: { task: Task; onToggle: () => void }) {
  const label = `Mark ${task.name} as ${task.completed ? "pending" : "completed"}`;
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={task.completed}
      aria-label={label}
      title={label}
      className={mergeClassNames(
        "ml-1 flex size-4 shrink-0 cursor-pointer items-center justify-center rounded border transition-colors",
        task.completed
          ? "border-primary bg-primary text-primary-foreground"
          : "border-input bg-background hover:border-primary",
      )}
      onClick={onToggle}
    >
      {task.completed && <Check aria-hidden="true" className="size-3" />}
    </button>
  );
}
