import type { Task } from "../../store/task";
import { Checkbox } from "../../widgets/checkbox";

/** The small square that ticks a task off or back. */
export function CompletionBox({ task, onToggle }: { task: Task; onToggle: () => void }) {
  const label = `Mark ${task.name} as ${task.completed ? "pending" : "completed"}`;
  return (
    <Checkbox
      checked={task.completed}
      onCheckedChange={onToggle}
      aria-label={label}
      title={label}
      className="ml-1"
    />
  );
}
