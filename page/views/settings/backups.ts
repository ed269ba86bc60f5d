import { hasHost, writeBackup, type BackupCause } from "../../host-commands";
import { buildTasksExport } from "../../store/export-json";
import type { Task } from "../../store/task";
import { getTodayKey } from "../../store/time";
import { withArchivedDays } from "../archive/archive-keeping";

/** The day the last daily backup was written, so it is written at most once a day. */
export const LAST_BACKUP_KEY = "norva-last-backup";

/** Keeps the list as it stands now as today's daily backup in Norva's backup folder. */
export async function keepBackupNow(tasks: readonly Task[], now: number): Promise<void> {
  await writeBackup(getTodayKey(now), buildTasksExport(await withArchivedDays(tasks), now));
}

/**
 * Keeps the list before an action that replaces it (Replace, Merge, Clear all) in a copy of its
 * own, named by the host's time and `cause`, so a second such action the same day neither
 * overwrites it nor the day's daily backup. Rejects when the backup cannot be written, so the
 * caller can hold the action back. Without the native host (a plain browser) there is no backup
 * folder and nothing is kept.
 */
export async function backupBeforeChange(
  tasks: readonly Task[],
  now: number,
  cause: BackupCause,
): Promise<void> {
  if (!hasHost()) return;
  await writeBackup(getTodayKey(now), buildTasksExport(await withArchivedDays(tasks), now), cause);
}

/** Writes today's backup unless one was already written today; failures wait for tomorrow's try. */
export async function keepDailyBackup(tasks: readonly Task[], now: number): Promise<void> {
  if (!hasHost()) return;
  const today = getTodayKey(now);
  let last: string | null = null;
  try {
    last = localStorage.getItem(LAST_BACKUP_KEY);
  } catch {
    // Unreadable storage: write the backup anyway, it is cheap.
  }
  if (last === today) return;
  await keepBackupNow(tasks, now);
  try {
    localStorage.setItem(LAST_BACKUP_KEY, today);
  } catch {
    // The next start writes today's backup again, which is harmless.
  }
}
