import { History, TriangleAlert, X } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { takeRestoreNotice } from "../host-commands";
import { useSaveStatus } from "../store/tasks-store";
import { isNearLimit, usedPercent } from "../store/storage-use";
import { Button } from "../widgets/button";
import { mergeClassNames } from "../widgets/merge-class-names";
import { useDataKeeping } from "./data-keeping";

const noticeClasses =
  "pointer-events-auto flex items-start gap-2 rounded-lg border px-3 py-2 text-xs shadow-md";

const restoredTime = new Intl.DateTimeFormat("en-IN", { dateStyle: "medium", timeStyle: "short" });

/** The time of a restore the host made at this start, asked once; null when there was none. */
function useRestoredFrom(ask: boolean): [number | null, () => void] {
  const [restoredFrom, setRestoredFrom] = useState<number | null>(null);
  useEffect(() => {
    if (!ask) return;
    let live = true;
    takeRestoreNotice().then(
      (time) => live && setRestoredFrom(time),
      () => {}, // no host, or an older one: nothing was restored
    );
    return () => {
      live = false;
    };
  }, [ask]);
  return [restoredFrom, () => setRestoredFrom(null)];
}

/** A write that failed, said until a try succeeds, with the button that tries again. */
function FailureNotice({
  slot,
  onRetry,
  children,
}: {
  slot: string;
  onRetry: () => void;
  children: ReactNode;
}) {
  return (
    <div
      role="alert"
      data-slot={slot}
      className={mergeClassNames(
        noticeClasses,
        "border-destructive/40 bg-background text-foreground",
      )}
    >
      <TriangleAlert className="mt-0.5 size-4 shrink-0 text-destructive" aria-hidden />
      <p className="flex-1">{children}</p>
      <Button size="xs" variant="outline" onClick={onRetry}>
        Try again
      </Button>
    </div>
  );
}

export interface StorageNoticesProps {
  className?: string;
  /** Ask the host whether it restored the storage at this start (one window asks). */
  askRestore?: boolean;
}

const nothingFailed = { failure: null, retry: () => {} };

/**
 * What the user must know about storing their list, shown without blocking them: a save that
 * failed (until one succeeds), a daily backup or a move to the archive that failed (likewise,
 * where this window keeps them), a list close to the storage limit, and a restore made at start.
 */
export function StorageNotices({ className, askRestore = false }: StorageNoticesProps) {
  const { failure, use, retrySave } = useSaveStatus();
  const keeping = useDataKeeping();
  const backup = keeping?.dailyBackup ?? nothingFailed;
  const archive = keeping?.archive ?? nothingFailed;
  const [restoredFrom, dismissRestore] = useRestoredFrom(askRestore);
  const nearLimit = failure === null && use !== null && isNearLimit(use);
  if (
    failure === null &&
    backup.failure === null &&
    archive.failure === null &&
    !nearLimit &&
    restoredFrom === null
  ) {
    return null;
  }
  return (
    <div
      data-slot="storage-notices"
      className={mergeClassNames(
        "pointer-events-none fixed inset-x-3 bottom-3 z-50 flex flex-col gap-2",
        className,
      )}
    >
      {failure !== null && (
        <FailureNotice slot="save-failure-notice" onRetry={retrySave}>
          Norva can&apos;t save your changes: {failure.reason}.
        </FailureNotice>
      )}
      {backup.failure !== null && (
        <FailureNotice slot="backup-failure-notice" onRetry={backup.retry}>
          Norva couldn&apos;t keep today&apos;s automatic backup ({backup.failure}).
        </FailureNotice>
      )}
      {archive.failure !== null && (
        <FailureNotice slot="archive-failure-notice" onRetry={archive.retry}>
          Norva couldn&apos;t use the archive of older days ({archive.failure}). Days due to move
          there stay in the list.
        </FailureNotice>
      )}
      {restoredFrom !== null && (
        <div
          role="status"
          data-slot="restore-notice"
          className={mergeClassNames(noticeClasses, "border-border bg-background text-foreground")}
        >
          <History className="mt-0.5 size-4 shrink-0 text-muted-foreground" aria-hidden />
          <p className="flex-1">
            Norva restored your tasks from {restoredTime.format(restoredFrom)}
          </p>
          <Button
            size="icon-xs"
            variant="ghost"
            aria-label="Dismiss"
            title="Dismiss"
            onClick={dismissRestore}
          >
            <X className="size-3" />
          </Button>
        </div>
      )}
      {nearLimit && (
        <div
          role="status"
          data-slot="storage-limit-notice"
          className={mergeClassNames(
            noticeClasses,
            "border-amber-500/40 bg-background text-foreground",
          )}
        >
          <TriangleAlert className="mt-0.5 size-4 shrink-0 text-amber-500" aria-hidden />
          <p className="flex-1">
            Your task list is near its storage limit ({usedPercent(use)}% used). Once it is full,
            new changes can&apos;t be saved: export a copy from Settings and clear what you no
            longer need.
          </p>
        </div>
      )}
    </div>
  );
}
