import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from "react";
import {
  chooseSyncFolder,
  hasHost,
  hostSyncFolder,
  setSyncFolder,
  SYNC_CHANGED_EVENT,
} from "../../host-commands";
import { setIntentSink } from "../../store/intents";
import { createSyncEngine, type SyncEngine, type SyncStatus } from "../../store/sync/sync-engine";
import { useSettings } from "../../store/settings";
import { useTaskList } from "../../store/tasks-store";
import { archiveStore } from "../archive/archive-keeping";
import { listWithArchive, mergedIntoStore } from "./merged-into-store";

/** The folder the user chose for sync, kept with the page's storage; absent: sync is off. */
export const SYNC_FOLDER_KEY = "norva-sync-folder";
/** The name this device shows on the others; absent: the computer's name. */
export const SYNC_NAME_KEY = "norva-sync-name";

const read = (key: string) => {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
};
const write = (key: string, value: string | null) => {
  if (value === null) localStorage.removeItem(key);
  else localStorage.setItem(key, value);
};

export interface Sync {
  /** The chosen folder; null: sync is off. */
  folder: string | null;
  /** Why turning sync on or reading the folder failed, until it works. */
  failure: string | null;
  engine: SyncEngine | null;
  choose: () => Promise<void>;
  turnOff: () => Promise<void>;
  rename: (name: string) => Promise<void>;
}

const SyncContext = createContext<Sync | null>(null);

/**
 * Sync of this window's list through the chosen folder. Both windows record what their user
 * does; only the main window (`writer`) writes the folder and follows its changes, as the host
 * tells it of them.
 */
export function SyncProvider({ writer, children }: { writer: boolean; children?: ReactNode }) {
  const { tasks, changeTasks } = useTaskList();
  const { archiveAfterDays } = useSettings();
  const latest = useRef(tasks);
  const afterDays = useRef(archiveAfterDays);
  useEffect(() => {
    latest.current = tasks;
    afterDays.current = archiveAfterDays;
  }, [tasks, archiveAfterDays]);
  const [folder, setFolder] = useState<string | null>(() => read(SYNC_FOLDER_KEY));
  const [engine, setEngine] = useState<SyncEngine | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const turnedOn = useRef(false);

  useEffect(() => {
    // The other window turned sync on or off.
    const onStorage = (event: StorageEvent) => {
      if (event.key === SYNC_FOLDER_KEY || event.key === null) setFolder(read(SYNC_FOLDER_KEY));
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);

  useEffect(() => {
    if (folder === null || !hasHost()) return;
    let live = true;
    let started: SyncEngine | null = null;
    const onChanged = () => void started?.onFolderChanged();
    setIntentSink(null);
    const archive = archiveStore();
    // The archive is read first: archived days are synced with the rest and stay archived.
    Promise.all([setSyncFolder(folder), archive?.load()]).then(
      ([{ machine, hostName }]) => {
        if (!live) return;
        started = createSyncEngine({
          folder: hostSyncFolder,
          storage: localStorage,
          now: Date.now,
          machine,
          deviceName: read(SYNC_NAME_KEY) ?? hostName,
          apply: mergedIntoStore({
            writer,
            archive,
            archiveAfterDays: () => afterDays.current,
            changeTasks,
            now: Date.now,
          }),
          readList: () => listWithArchive(archive, latest.current),
          writer,
        });
        setIntentSink(started.record);
        window.addEventListener(SYNC_CHANGED_EVENT, onChanged);
        setEngine(started);
        setFailure(null);
        void started.start({ turnedOn: turnedOn.current });
        turnedOn.current = false;
      },
      (error: unknown) =>
        live && setFailure(error instanceof Error ? error.message : String(error)),
    );
    return () => {
      live = false;
      setIntentSink(null);
      window.removeEventListener(SYNC_CHANGED_EVENT, onChanged);
      setEngine(null);
    };
  }, [folder, writer, changeTasks]);

  const choose = useCallback(async () => {
    const answer = await chooseSyncFolder();
    if (answer.cancelled) return;
    // Checked by the host before it is kept: a folder it refuses never turns sync on.
    await setSyncFolder(answer.path);
    turnedOn.current = true;
    write(SYNC_FOLDER_KEY, answer.path);
    setFolder(answer.path);
  }, []);

  const turnOff = useCallback(async () => {
    // The list stays as it is; only the folder is no longer read or written.
    write(SYNC_FOLDER_KEY, null);
    setFolder(null);
    await setSyncFolder(null);
  }, []);

  const rename = useCallback(
    async (name: string) => {
      const trimmed = name.trim();
      if (trimmed === "") return;
      write(SYNC_NAME_KEY, trimmed);
      await engine?.setDeviceName(trimmed);
    },
    [engine],
  );

  const sync = useMemo<Sync>(
    () => ({ folder, failure, engine, choose, turnOff, rename }),
    [folder, failure, engine, choose, turnOff, rename],
  );
  return <SyncContext.Provider value={sync}>{children}</SyncContext.Provider>;
}

export function useSync(): Sync | null {
  return useContext(SyncContext);
}

/** The engine's devices, problems and notices, read again whenever it says they changed. */
export function useSyncStatus(engine: SyncEngine | null): SyncStatus | null {
  // One reading per change, so the snapshot stays the same object between changes.
  const cache = useMemo(() => ({ value: engine?.status() ?? null }), [engine]);
  const subscribe = useCallback(
    (listener: () => void) => {
      if (engine === null) return () => {};
      return engine.subscribe(() => {
        cache.value = engine.status();
        listener();
      });
    },
    [engine, cache],
  );
  return useSyncExternalStore(subscribe, () => cache.value);
}
