import { Archive, CircleCheck } from "lucide-react";
import { useEffect, useMemo } from "react";
import type { DateKey, Task } from "../../store/task";
import { formatDuration, parseDateKey, shiftDateKey } from "../../store/time";
import { archiveStore, useArchiveState } from "./archive-keeping";

// No choice of the archive setting moves a day this recent, so the file is not read for it.
const NEVER_ARCHIVED_DAYS = 90;

/**
 * The selected day's archived tasks, read-only, below the day's list: the archive is read the
 * first time a day old enough to be in it is shown.
 */
export function ArchivedDay({
  date,
  todayKey,
  listed,
}: {
  date: DateKey;
  todayKey: DateKey;
  listed: readonly Task[];
}) {
  const mayBeArchived = date < shiftDateKey(parseDateKey(todayKey), -NEVER_ARCHIVED_DAYS);
  useEffect(() => {
    if (mayBeArchived) void archiveStore()?.load();
  }, [mayBeArchived]);
  const { tasks: archive } = useArchiveState();
  const shown = useMemo(() => {
    if (!mayBeArchived || archive === null) return [];
    // A task brought back into the list (an import, say) shows there, not twice.
    const inList = new Set(listed.map((task) => task.id));
    return archive.filter((task) => task.date === date && !inList.has(task.id));
  }, [mayBeArchived, archive, date, listed]);
  if (shown.length === 0) return null;

  return (
    <section data-slot="archived-day" aria-label="Archived tasks" className="flex flex-col gap-2">
      <h2 className="flex items-center gap-1.5 text-xs font-medium text-muted-foreground">
        <Archive className="size-3.5" aria-hidden />
        Archived ({shown.length})
      </h2>
      <ul className="flex flex-col divide-y divide-border rounded-xl border border-border bg-card/40">
        {shown.map((task) => (
          <li key={task.id} className="flex items-center gap-3 px-4 py-2.5 text-sm">
            {task.completed && (
              <CircleCheck className="size-4 text-muted-foreground" aria-label="Completed" />
            )}
            <span className="min-w-0 flex-1 truncate" title={task.name}>
              {task.name}
            </span>
            <span className="font-mono text-xs text-muted-foreground tabular-nums">
              {formatDuration(task.totalFocusTime)}
            </span>
          </li>
        ))}
      </ul>
    </section>
  );
}
