import { createContext, useContext, useMemo, type ReactNode } from "react";
import { useArchiveKeeping, useArchiveState } from "./archive/archive-keeping";
import { useDailyBackup } from "./settings/use-daily-backup";

/** A write the window keeps doing on its own, and whether its last try failed. */
export interface KeptWrite {
  /** Why the last try failed, until a later one succeeds; null when nothing failed. */
  failure: string | null;
  retry: () => void;
}

export interface DataKeeping {
  dailyBackup: KeptWrite;
  archive: KeptWrite;
}

const DataKeepingContext = createContext<DataKeeping | null>(null);

/**
 * Keeps the user's data beyond the list in the one window that does it (the main one): the
 * day's automatic backup and the move of older days into the archive. The notices read how it
 * goes through `useDataKeeping`.
 */
export function DataKeepingProvider({
  enabled,
  children,
}: {
  enabled: boolean;
  children?: ReactNode;
}) {
  const dailyBackup = useDailyBackup(enabled);
  const retryArchive = useArchiveKeeping(enabled);
  const { failure: archiveFailure } = useArchiveState();
  const keeping = useMemo<DataKeeping | null>(
    () =>
      enabled ? { dailyBackup, archive: { failure: archiveFailure, retry: retryArchive } } : null,
    [enabled, dailyBackup, archiveFailure, retryArchive],
  );
  return <DataKeepingContext.Provider value={keeping}>{children}</DataKeepingContext.Provider>;
}

/** How the window's keeping of backups and the archive goes; null where it keeps none. */
export function useDataKeeping(): DataKeeping | null {
  return useContext(DataKeepingContext);
}
