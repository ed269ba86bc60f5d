import type { BackupCause, BackupEntry } from "../../host-commands";

const CAUSE_LABELS: Record<BackupCause, string> = {
  merge: "before Merge",
  replace: "before Replace",
  clear: "before Clear all",
};

/** How one backup is named in the Restore list, and for its Restore button. */
export interface BackupLabel {
  /** "2026-12-14 11:05", or the day alone for a daily backup. */
  when: string;
  /** "before Clear all", or "daily". */
  kind: string;
  /** "12 tasks", or "unreadable". */
  size: string;
  /** What the Restore button restores, unique in the list. */
  restore: string;
  /** How the review names where its tasks were found. */
  source: string;
}

const taskCount = (count: number | null) =>
  count === null ? "unreadable" : `${count} ${count === 1 ? "task" : "tasks"}`;

/**
 * The labels of a list of backups. Times show to the minute; the buttons' names carry the
 * seconds, and the file name where even that would repeat (two copies in one second).
 */
export function labelBackups(entries: readonly BackupEntry[]): BackupLabel[] {
  const labels = entries.map((entry): BackupLabel => {
    const minute = entry.time?.slice(0, 5);
    const when = minute === undefined ? entry.date : `${entry.date} ${minute}`;
    const kind = entry.cause === null ? "daily" : CAUSE_LABELS[entry.cause];
    const exact = entry.time === null ? entry.date : `${entry.date} ${entry.time}`;
    return {
      when,
      kind,
      size: taskCount(entry.taskCount),
      restore:
        entry.cause === null
          ? `Restore the daily backup of ${exact}`
          : `Restore the backup of ${exact} ${kind}`,
      source:
        entry.cause === null ? `the daily backup of ${when}` : `the backup of ${when} ${kind}`,
    };
  });
  const seen = new Map<string, number>();
  for (const { restore } of labels) seen.set(restore, (seen.get(restore) ?? 0) + 1);
  return labels.map((label, index) =>
    seen.get(label.restore)! > 1
      ? { ...label, restore: `${label.restore} (${entries[index]!.name})` }
      : label,
  );
}
