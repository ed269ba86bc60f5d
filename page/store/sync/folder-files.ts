import { isDeviceId } from "./ops";

/** One file of the sync folder, as this device reads it. */
export type FolderFile =
  | { kind: "journal"; device: string; n: number; name: string; copy: boolean }
  | { kind: "snapshot"; device: string; n: number; name: string; copy: boolean }
  | { kind: "device"; device: string; name: string };

const JOURNAL = /^journal-(\d{1,9})\.jsonl$/;
const SNAPSHOT = /^snapshot-(\d{1,9})\.json$/;
// A folder-sync engine's copy of a file two machines changed: Syncthing's
// "journal-3.sync-conflict-20250303-101010-ABCDEFG.jsonl", Dropbox's and Nextcloud's
// "journal-3 (conflicted copy 2025-03-03).jsonl". Read as more input, never removed.
const JOURNAL_COPY = /^journal-(\d{1,9})[ .].*\.jsonl$/;
const SNAPSHOT_COPY = /^snapshot-(\d{1,9})[ .].*\.json$/;

/**
 * What a name listed in the folder is. Temporary files of sync engines (Syncthing's
 * ".syncthing.*.tmp", Nextcloud's ".part", "~lock" files) and anything else are null: ignored.
 */
export function classifyFile(name: string): FolderFile | null {
  const parts = name.split("/");
  if (parts.length !== 2) return null;
  const [device, file] = parts as [string, string];
  if (!isDeviceId(device) || file.startsWith(".") || file.startsWith("~")) return null;
  if (file === "device.json") return { kind: "device", device, name };
  let match = JOURNAL.exec(file);
  if (match) return { kind: "journal", device, n: Number(match[1]), name, copy: false };
  match = SNAPSHOT.exec(file);
  if (match) return { kind: "snapshot", device, n: Number(match[1]), name, copy: false };
  match = JOURNAL_COPY.exec(file);
  if (match) return { kind: "journal", device, n: Number(match[1]), name, copy: true };
  match = SNAPSHOT_COPY.exec(file);
  if (match) return { kind: "snapshot", device, n: Number(match[1]), name, copy: true };
  return null;
}

export const journalName = (device: string, n: number) => `${device}/journal-${n}.jsonl`;
export const snapshotName = (device: string, n: number) => `${device}/snapshot-${n}.json`;
export const deviceFileName = (device: string) => `${device}/device.json`;
