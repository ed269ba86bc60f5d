import { useCallback, useEffect, useRef, useSyncExternalStore } from "react";
import { hasHost, readArchive, writeArchive } from "../../host-commands";
import {
  createArchiveStore,
  type ArchiveState,
  type ArchiveStore,
} from "../../store/archive-store";
import { withArchive } from "../../store/archive";
import { useSettings } from "../../store/settings";
import type { Task } from "../../store/task";
import { useTaskList } from "../../store/tasks-store";

// Hourly is plenty to catch a day crossing the line; most passes move nothing and read nothing.
const PASS_EVERY_MS = 60 * 60 * 1000;

let store: ArchiveStore | null = null;

/** The main window's archive of older days; null without the native host (no file to keep). */
export function archiveStore(): ArchiveStore | null {
  if (store === null && hasHost()) {
    store = createArchiveStore({ read: readArchive, write: writeArchive });
  }
  return store;
}

/**
 * `tasks` with the archived days in front: what exports and backups hold, so the older days are
 * never only in the archive file. Rejects when the archive exists but cannot be read.
 */
export async function withArchivedDays(tasks: readonly Task[]): Promise<Task[]> {
  const archive = archiveStore();
  if (archive === null) return [...tasks];
  await archive.load();
  const { tasks: archived, failure } = archive.read();
  if (archived === null) {
    throw new Error(`Norva couldn't read the archive of older days: ${failure ?? "no answer"}`);
  }
  return withArchive(archived, tasks);
}

/** Drops the window's archive store, as a new page would start without one (for tests). */
export function forgetArchiveStore(): void {
  store = null;
}

const noArchive: ArchiveState = { tasks: [], failure: null };
const noSubscription = () => () => {};

/** The archive's state, read when first asked for with `load`. */
export function useArchiveState(): ArchiveState {
  const archive = archiveStore();
  return useSyncExternalStore(
    archive?.subscribe ?? noSubscription,
    archive?.read ?? (() => noArchive),
  );
}

/**
 * Moves the list's days older than the setting into the archive: once the list is loaded,
 * whenever the setting changes, and hourly (days cross the line at midnight). One window does
 * it (the main one). Answers a retry for the failure notice.
 */
export function useArchiveKeeping(enabled: boolean): () => void {
  const { tasks, changeTasks } = useTaskList();
  const { archiveAfterDays } = useSettings();
  const latest = useRef(tasks);
  useEffect(() => {
    latest.current = tasks;
  }, [tasks]);

  const pass = useCallback(() => {
    const archive = archiveStore();
    if (!enabled || archive === null) return;
    void archive.archiveOldDays(() => latest.current, changeTasks, Date.now(), archiveAfterDays);
  }, [enabled, changeTasks, archiveAfterDays]);

  useEffect(() => {
    pass();
    const timer = setInterval(pass, PASS_EVERY_MS);
    return () => clearInterval(timer);
  }, [pass]);
  return pass;
}
