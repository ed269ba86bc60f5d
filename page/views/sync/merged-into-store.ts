import {
  archiveCutoff,
  splitAtArchive,
  withArchive,
  type ArchiveAfterDays,
} from "../../store/archive";
import type { ArchiveStore } from "../../store/archive-store";
import type { ListChange } from "../../store/list-sync";
import { serializeTasks } from "../../store/persistence";
import type { Task } from "../../store/task";

export interface MergedIntoStoreOptions {
  /** The window that writes the archive (the main one); the other leaves older days to it. */
  writer: boolean;
  archive: ArchiveStore | null;
  archiveAfterDays: () => ArchiveAfterDays;
  changeTasks: (change: ListChange) => void;
  now: () => number;
}

const replaceWith = (tasks: Task[]): ListChange => {
  const text = serializeTasks(tasks);
  return (list) => (serializeTasks(list) === text ? list : tasks);
};

/**
 * Takes the merged list of every device into this window's store and archive. Days the archive
 * holds stay out of the list, so a device's archived history coming in never fills the list
 * again; archived days that changed elsewhere are written to the archive first, and stay in the
 * list if that write fails, so no task is ever in neither. Merges are taken in the order they
 * came, one at a time.
 */
export function mergedIntoStore(options: MergedIntoStoreOptions): (merged: Task[]) => void {
  const { writer, archive, changeTasks } = options;
  let queue = Promise.resolve();

  async function take(merged: Task[]) {
    // Read once: loading parses the whole archive, and merges come with every folder change.
    if (archive !== null && archive.read().tasks === null) await archive.load();
    const archived = archive === null ? null : archive.read().tasks;
    const cutoff =
      archived === null ? null : archiveCutoff(options.now(), options.archiveAfterDays(), merged);
    if (archive === null || archived === null || cutoff === null) {
      changeTasks(replaceWith(merged));
      return;
    }
    const { list, toArchive } = splitAtArchive(merged, archived, cutoff);
    if (toArchive.length === 0) {
      changeTasks(replaceWith(list));
    } else if (writer) {
      try {
        await archive.keep(toArchive);
        const moved = new Set(toArchive.map((task) => task.id));
        changeTasks(replaceWith(list.filter((task) => !moved.has(task.id))));
      } catch {
        // Kept in the list; the archive's notice says why it was not written.
        changeTasks(replaceWith(list));
      }
    } else {
      // Older days are the main window's to place: here only those the list holds are updated.
      changeTasks((current) => {
        const listed = new Set(current.map((task) => task.id));
        const moved = new Set(toArchive.filter((task) => !listed.has(task.id)).map((t) => t.id));
        return replaceWith(list.filter((task) => !moved.has(task.id)))(current);
      });
    }
  }

  return (merged) => {
    queue = queue.then(() => take(merged)).catch(() => {});
  };
}

/** The list with the archived days, for recording the whole history when sync is turned on. */
export function listWithArchive(archive: ArchiveStore | null, list: readonly Task[]): Task[] {
  const archived = archive?.read().tasks ?? null;
  return archived === null ? [...list] : withArchive(archived, list);
}
