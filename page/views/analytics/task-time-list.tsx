import type { TaskTimeItem } from "../../store/analytics";
import { formatDuration } from "../../store/time";

export interface TaskTimeListProps {
  items: readonly TaskTimeItem[];
  emptyMessage: string;
}

/** Keys by task id; damaged stored data can repeat an id, so repeats get a suffix. */
function itemKeys(items: readonly TaskTimeItem[]): string[] {
  const seen = new Map<string, number>();
  return items.map(({ task }) => {
    const count = seen.get(task.id) ?? 0;
    seen.set(task.id, count + 1);
    return count === 0 ? task.id : `${task.id}#${count}`;
  });
}

export function TaskTimeList({ items, emptyMessage }: TaskTimeListProps) {
  if (items.length === 0) {
    return <p className="py-3 text-center text-xs text-muted-foreground">{emptyMessage}</p>;
  }
  const keys = itemKeys(items);
  return (
    <ul className="flex flex-col gap-2">
      {items.map(({ task, seconds }, index) => (
        <li key={keys[index]} className="flex items-center justify-between gap-3 text-sm">
          <div className="flex min-w-0 items-center gap-2">
            <span className="truncate font-medium">{task.name}</span>
            {task.isRunning && (
              <span className="shrink-0 rounded bg-emerald-500/15 px-1.5 py-0.5 text-[11px] font-medium text-emerald-600 dark:text-emerald-400">
                Running
              </span>
            )}
          </div>
          <span className="shrink-0 font-mono text-xs text-muted-foreground tabular-nums">
            {formatDuration(seconds)}
          </span>
        </li>
      ))}
    </ul>
  );
}
