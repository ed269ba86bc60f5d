import type { Task } from "./task";
import type { ListChange } from "./list-sync";
import { serializeTasks } from "./persistence";
import {
  archiveCutoff,
  mergeIntoArchive,
  parseArchive,
  tasksToArchive,
  withoutArchived,
  type ArchiveAfterDays,
} from "./archive";

/** Where the archive file is read and written: the native host, or a stand-in in tests. */
export interface ArchiveFile {
  /** The file's text; null when there is no archive yet. Rejects when it cannot be read. */
  read: () => Promise<string | null>;
  /** Replaces the file whole or not at all; rejects with the reason when it could not. */
  write: (text: string) => Promise<void>;
}

export interface ArchiveState {
  /** The archived tasks; null until first read. */
  tasks: Task[] | null;
  /** Why the last read or move failed, until one succeeds. */
  failure: string | null;
}

export interface ArchiveStore {
  read: () => ArchiveState;
  subscribe: (listener: () => void) => () => void;
  /** Reads the archive file (once; later calls answer the copy read). */
  load: () => Promise<void>;
  /**
   * Moves the list's days before the cutoff into the archive: the archive file is written first
   * and only then are those tasks taken out of the list, so nothing is ever in neither. Answers
   * how many tasks moved; a failure changes nothing and is kept in the state.
   */
  archiveOldDays: (
    list: () => readonly Task[],
    apply: (change: ListChange) => void,
    now: number,
    afterDays: ArchiveAfterDays,
  ) => Promise<number>;
  /**
   * Writes `tasks` into the archive (replacing any with the same id), as tasks of archived days
   * that came from another device. Rejects, changing nothing, when the archive cannot be read
   * whole or written; the failure is kept in the state too.
   */
  keep: (tasks: readonly Task[]) => Promise<void>;
}

export const ARCHIVE_UNREADABLE =
  "The archive of older days could not be read whole, so no more days were moved into it.";

class UnreadableArchive extends Error {}

export function createArchiveStore(file: ArchiveFile): ArchiveStore {
  let state: ArchiveState = { tasks: null, failure: null };
  let loading: Promise<string | null> | null = null;
  let moving = false;
  const listeners = new Set<() => void>();

  const set = (next: Partial<ArchiveState>) => {
    state = { ...state, ...next };
    for (const listener of listeners) listener();
  };
  const describe = (error: unknown) => (error instanceof Error ? error.message : String(error));

  /** The archive's text, read once per store unless a move wrote it since. */
  const readText = () => (loading ??= file.read());
  const fail = (error: unknown) => {
    loading = null;
    set({ failure: describe(error) });
  };

  /** The archive's tasks, refusing (with the failure kept) when the file holds any it cannot read. */
  async function readWhole(): Promise<Task[]> {
    const text = await readText();
    const archive = parseArchive(text);
    // Entries the loader cannot read would be dropped by writing the archive back.
    if (text !== null && serializeTasks(archive) !== text) {
      set({ tasks: archive, failure: ARCHIVE_UNREADABLE });
      throw new UnreadableArchive(ARCHIVE_UNREADABLE);
    }
    return archive;
  }

  async function writeWith(archive: Task[], tasks: readonly Task[]) {
    const merged = mergeIntoArchive(archive, tasks);
    const mergedText = serializeTasks(merged);
    await file.write(mergedText);
    loading = Promise.resolve(mergedText);
    set({ tasks: merged, failure: null });
  }

  return {
    read: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async load() {
      try {
        const tasks = parseArchive(await readText());
        if (state.tasks === null) set({ tasks });
      } catch (error) {
        loading = null;
        set({ failure: describe(error) });
      }
    },
    async archiveOldDays(list, apply, now, afterDays) {
      const cutoff = archiveCutoff(now, afterDays, list());
      if (cutoff === null || moving) return 0;
      if (tasksToArchive(list(), cutoff).length === 0) return 0;
      moving = true;
      try {
        const archive = await readWhole();
        // Read the list again after the wait: the other window may have changed it.
        const moved = tasksToArchive(list(), cutoff);
        if (moved.length === 0) return 0;
        await writeWith(archive, moved);
        apply((current) => withoutArchived(current, moved));
        return moved.length;
      } catch (error) {
        if (!(error instanceof UnreadableArchive)) fail(error);
        return 0;
      } finally {
        moving = false;
      }
    },
    async keep(tasks) {
      if (tasks.length === 0) return;
      try {
        await writeWith(await readWhole(), tasks);
      } catch (error) {
        if (!(error instanceof UnreadableArchive)) fail(error);
        throw error;
      }
    },
  };
}
