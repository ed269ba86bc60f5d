import { useCallback, useEffect, useRef, useState } from "react";
import { errorMessage } from "../../error-message";
import { useTaskList } from "../../store/tasks-store";

// Hourly is plenty to catch the new day; the write itself happens once a day.
const TRY_EVERY_MS = 60 * 60 * 1000;

export interface DailyBackupStatus {
  /** Why the last try failed, until a later one succeeds; null when nothing failed. */
  failure: string | null;
  /** Tries again at once. */
  retry: () => void;
}

/**
 * Writes the day's automatic backup once the list is loaded, and again after midnight. A failed
 * write is tried again every hour and reported until one succeeds: a backup the user counts on
 * must not be missing unnoticed.
 */
export function useDailyBackup(enabled: boolean): DailyBackupStatus {
  const { tasks } = useTaskList();
  const latest = useRef(tasks);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    latest.current = tasks;
  }, [tasks]);

  const keep = useCallback(() => {
    // Loaded when first needed: the popup, which never keeps the backup, does not load the
    // export's code (date-fns's formatting among it) with its first script.
    import("./backups")
      .then(({ keepDailyBackup }) => keepDailyBackup(latest.current, Date.now()))
      .then(
        () => setFailure(null),
        (error: unknown) => setFailure(errorMessage(error)),
      );
  }, []);

  useEffect(() => {
    if (!enabled) return;
    keep();
    const timer = setInterval(keep, TRY_EVERY_MS);
    return () => clearInterval(timer);
  }, [enabled, keep]);

  return { failure, retry: keep };
}
