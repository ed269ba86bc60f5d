import type { SyncNotice } from "./merge";
import type { SyncProblem } from "./sync-engine";

/** A device's name for the user, from its id. */
export type DeviceNames = (deviceId: string) => string;

const timeFormat = new Intl.DateTimeFormat("en-IN", { hour: "2-digit", minute: "2-digit" });

const list = (names: string[]) =>
  names.length <= 1
    ? (names[0] ?? "")
    : `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]!}`;

function aheadBy(ms: number): string {
  const hours = Math.round(ms / 3_600_000);
  if (hours < 48) return `${hours} hours`;
  return `${Math.round(hours / 24)} days`;
}

/** What the merge did, in a sentence for the notices and Settings. */
export function describeSyncNotice(notice: SyncNotice, names: DeviceNames): string {
  switch (notice.kind) {
    case "kept":
      return `Kept "${notice.name}": time was tracked on it on ${list(notice.trackedOn.map(names))} after it was deleted on ${names(notice.deletedOn)}.`;
    case "timer-stopped":
      return `The timer of "${notice.name}" on ${names(notice.device)} was stopped at ${timeFormat.format(notice.at)}, when "${notice.byName}" was started on ${names(notice.byDevice)}: one timer runs at a time.`;
    case "ahead":
      return `${notice.changes === 1 ? "1 change" : `${notice.changes} changes`} from ${names(notice.device)} ${notice.changes === 1 ? "was" : "were"} left out: its clock is ${aheadBy(notice.aheadMs)} ahead. Check its date and time.`;
  }
}

/** A problem reading or writing the sync folder, in a sentence for Settings. */
export function describeSyncProblem(problem: SyncProblem, names: DeviceNames): string {
  switch (problem.kind) {
    case "folder":
      return `The sync folder cannot be read: ${problem.message}`;
    case "write":
      return `Norva cannot write to the sync folder: ${problem.message}. Your changes are kept and written once it can.`;
    case "file":
      return `A file from ${names(problem.device)} could not be read (${problem.file}): ${problem.message}.`;
    case "line":
      return `Line ${problem.line} of ${problem.file} from ${names(problem.device)} was skipped: ${problem.message}.`;
    case "new-id":
      return "This computer had the same sync id as another one (a copied home folder), so it now uses a new id.";
    case "rewritten":
    case "refused":
      return problem.message;
  }
}
