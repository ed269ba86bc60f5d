import type { Task } from "./task";
import { createSampleTasks } from "./sample-tasks";
import {
  TASKS_KEY,
  readStoredList,
  saveTasks,
  serializeTasks,
  type SaveFailure,
} from "./persistence";
import { MEASURED_QUOTA_CHARS, learnQuota, measureUse, type StorageUse } from "./storage-use";

/**
 * One change of the list, as a pure function of the list it is applied to. A change whose save
 * failed is applied again on each later read, over lists where the other window may already
 * have made it: it says what the list should become ("start A at t"), never "flip A".
 */
export type ListChange = (list: Task[]) => Task[];

export interface ListState {
  /** The list as this window shows it: the stored list with any unsaved changes applied. */
  tasks: Task[];
  /** Why the last save failed; null once everything shown is stored. */
  failure: SaveFailure | null;
  /** How full local storage is after the last save; null when it cannot be measured. */
  use: StorageUse | null;
}

export interface ListSync {
  read: () => ListState;
  subscribe: (listener: () => void) => () => void;
  /** Applies a change to the list as stored now and saves the result before returning. */
  apply: (change: ListChange) => void;
  /** Picks up another window's write (the storage event); unsaved changes are kept on top. */
  reload: () => void;
  /** Saves unsaved changes again, on top of whatever is stored now. */
  retry: () => void;
  /**
   * The native host says it copied the storage database at this start: the text read at
   * start-up is then kept outside local storage and may be written over without a backup key.
   * Until then it never is. A save refused for want of that copy is tried again.
   */
  startCopyKept: () => void;
}

export interface ListSyncOptions {
  /** The clock reading the first-run sample tasks are built from. */
  now: number;
}

/**
 * Keeps one window's list and the stored list in step. Every change is applied to the list
 * as stored at that moment and written in the same call: both windows' pages run on the one
 * thread of the web process they share (the views are related), so a read, apply and write
 * cannot interleave with the other window's and no change is lost. A change whose save fails
 * stays pending and is applied again on top of each later read until a save succeeds.
 */
export function createListSync(storage: Storage | null, options: ListSyncOptions): ListSync {
  // The stored list as last read or written, and the text it came from.
  let base: Task[] = [];
  let baseText: string | null = null;
  let pending: ListChange[] = [];
  let failure: SaveFailure | null = null;
  let quotaChars = MEASURED_QUOTA_CHARS;
  let use: StorageUse | null = null;
  // The stored text the host's start copy holds, once the host has said it kept one.
  let keptElsewhere: string | null = null;
  let readAtStart: string | null = null;
  const listeners = new Set<() => void>();

  /** Re-reads the stored list; false when storage cannot be read (the base is kept). */
  function refresh(): boolean {
    const stored = readStoredList(storage);
    if (!stored.readable) {
      failure = stored.failure;
      return false;
    }
    if (stored.text !== baseText) {
      base = stored.tasks;
      baseText = stored.text;
    }
    return true;
  }

  const current = () => pending.reduce((list, change) => change(list), base);

  function measure(tasksText: string): StorageUse | null {
    if (storage === null) return null;
    const others = measureUse(storage, TASKS_KEY);
    if (others === null) return null;
    return { usedChars: others + TASKS_KEY.length + tasksText.length, quotaChars };
  }

  function write(list: Task[]) {
    const result = saveTasks(list, storage, { keptElsewhere });
    const text = serializeTasks(list);
    if (result.saved) {
      base = list;
      baseText = text;
      pending = [];
      failure = null;
    } else {
      failure = result.failure;
      if (failure.kind === "quota") {
        const attempted = measure(text);
        if (attempted !== null) quotaChars = learnQuota(quotaChars, attempted.usedChars);
      }
    }
    use = measure(baseText ?? "");
  }

  let state: ListState;
  function settle(tasks: Task[]) {
    if (state.tasks === tasks && state.failure === failure && state.use === use) return;
    state = { tasks, failure, use };
    for (const listener of listeners) listener();
  }

  // Start-up: an absent key is the first run; a list that loads changed is written back in its
  // repaired form; a list that loads as stored is not written at all, so a start never undoes
  // a change the other window made in the meantime.
  const first = readStoredList(storage);
  if (!first.readable) {
    failure = first.failure;
  } else if (first.text === null) {
    pending = [() => createSampleTasks(options.now)];
    write(current());
  } else {
    base = first.tasks;
    baseText = first.text;
    readAtStart = first.text;
    if (serializeTasks(base) !== first.text) write(base);
    else use = measure(first.text);
  }
  state = { tasks: current(), failure, use };

  function retry() {
    const readable = refresh();
    const list = current();
    if (readable) write(list);
    settle(list);
  }

  return {
    read: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    apply(change) {
      const readable = refresh();
      pending.push(change);
      const list = current();
      if (readable) write(list);
      settle(list);
    },
    reload() {
      const readable = refresh();
      const list = current();
      if (readable && pending.length > 0) write(list);
      else if (readable) failure = null;
      settle(list);
    },
    retry,
    startCopyKept() {
      keptElsewhere = readAtStart;
      if (failure?.kind === "unkept") retry();
    },
  };
}
