import { Download, FileUp, History, Table } from "lucide-react";
import { recordIntent } from "../../store/intents";
import { useState } from "react";
import { listBackups, openFile, readBackup, saveFile, type BackupEntry } from "../../host-commands";
import { errorMessage } from "../../error-message";
import { buildTimeLogCsv } from "../../store/export-csv";
import { buildTasksExport, suggestedExportName } from "../../store/export-json";
import {
  describeImport,
  describeRepairs,
  readImport,
  type ImportedList,
} from "../../store/import-tasks";
import { storageFit, type StorageFit } from "../../store/import-fit";
import { mergeTasks, replaceTasks, runStopMoment } from "../../store/merge-tasks";
import { TASKS_KEY, serializeTasks } from "../../store/persistence";
import { MEASURED_QUOTA_CHARS } from "../../store/storage-use";
import type { Task } from "../../store/task";
import { useSaveStatus, useTaskList } from "../../store/tasks-store";
import { Button } from "../../widgets/button";
import { labelBackups } from "./backup-labels";
import { backupBeforeChange } from "./backups";
import { withArchivedDays } from "../archive/archive-keeping";

type How = "merge" | "replace";

/** A read file as the review step shows it, with what each action would need in storage. */
interface Review {
  from: string;
  imported: ImportedList;
  fit: Record<How, StorageFit>;
  /** The file's running timers, and the moment Merge or Replace ends them. */
  runs: { count: number; stopAt: number };
}

/** What the section shows under its buttons. */
type Status =
  | { kind: "idle" }
  | { kind: "busy"; text: string }
  | { kind: "done"; text: string }
  | { kind: "error"; text: string }
  | { kind: "unsaved"; how: How }
  | { kind: "review"; review: Review }
  | { kind: "backups"; backups: BackupEntry[] };

/** The page's local storage, or null where the web view denies it. */
function pageStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** Whether the stored list is `list`, read back from storage itself. */
function isStored(list: readonly Task[]): boolean {
  try {
    return pageStorage()?.getItem(TASKS_KEY) === serializeTasks(list);
  } catch {
    return false;
  }
}

const stopTimeFormat = new Intl.DateTimeFormat("en-IN", {
  dateStyle: "medium",
  timeStyle: "short",
});

/** Export, import and restore: the user's list in and out of Norva. */
export function DataSection() {
  const { tasks, changeTasks } = useTaskList();
  const { failure, use } = useSaveStatus();
  const [status, setStatus] = useState<Status>({ kind: "idle" });
  const busy = status.kind === "busy";

  const run = async (work: () => Promise<Status>) => {
    try {
      setStatus(await work());
    } catch (error) {
      setStatus({ kind: "error", text: errorMessage(error) });
    }
  };

  const exportAs = (kind: "tasks" | "time-log") =>
    run(async () => {
      const now = Date.now();
      // Exports hold every day, the archived ones too.
      const everything = await withArchivedDays(tasks);
      const answer = await saveFile(
        kind === "tasks"
          ? {
              suggestedName: suggestedExportName("tasks", now),
              filterName: "Norva tasks (JSON)",
              mime: "application/json",
              content: buildTasksExport(everything, now),
            }
          : {
              suggestedName: suggestedExportName("time-log", now),
              filterName: "Time log (CSV)",
              mime: "text/csv",
              content: buildTimeLogCsv(everything, now),
            },
      );
      return answer.cancelled
        ? { kind: "idle" }
        : { kind: "done", text: `Saved to ${answer.path}` };
    });

  // What Merge and Replace would store is worked out before either is offered: one that would
  // not fit in storage is not offered, rather than shown as done while every save fails.
  const review = (from: string, text: string): Status => {
    const now = Date.now();
    const imported = readImport(text, now);
    if (!imported.ok) return { kind: "error", text: imported.message };
    const storage = pageStorage();
    const quota = use?.quotaChars ?? MEASURED_QUOTA_CHARS;
    return {
      kind: "review",
      review: {
        from,
        imported,
        fit: {
          merge: storageFit(mergeTasks(tasks, imported, now), storage, quota),
          replace: storageFit(replaceTasks(imported, now), storage, quota),
        },
        runs: {
          count: imported.tasks.filter((task) => task.isRunning).length,
          stopAt: runStopMoment(imported, now),
        },
      },
    };
  };

  const importFile = () =>
    run(async () => {
      const answer = await openFile({ filterName: "Norva tasks (JSON)", patterns: ["*.json"] });
      return answer.cancelled ? { kind: "idle" } : review(answer.name, answer.content);
    });

  const showBackups = () =>
    run(async () => {
      const backups = await listBackups();
      return backups.length === 0
        ? { kind: "done", text: "There are no backups yet: Norva keeps one each day." }
        : { kind: "backups", backups };
    });

  const restore = (from: string, entry: BackupEntry) =>
    run(async () => review(from, await readBackup(entry.name)));

  const apply = (imported: ImportedList, how: How) =>
    run(async () => {
      setStatus({ kind: "busy", text: "Keeping a backup of the list first…" });
      const now = Date.now();
      await backupBeforeChange(tasks, now, how);
      let result: Task[] = [];
      changeTasks((list) => {
        result = how === "merge" ? mergeTasks(list, imported, now) : replaceTasks(imported, now);
        return result;
      });
      // Other devices take the file's tasks as this list now holds them.
      const fromFile = new Set(imported.tasks.map((task) => task.id));
      if (how === "replace") recordIntent({ kind: "clear", at: now });
      recordIntent({ kind: "tasks", tasks: result.filter((task) => fromFile.has(task.id)) });
      // The store keeps a change whose save failed and shows it; only storage says it is kept.
      if (!isStored(result)) return { kind: "unsaved", how };
      return {
        kind: "done",
        text: `${how === "merge" ? "Merged" : "Replaced the list with"} ${describeImport(imported).split(";")[0]}.`,
      };
    });

  return (
    <div className="flex flex-col gap-3">
      <div className="grid grid-cols-2 gap-2">
        <Button variant="outline" size="sm" disabled={busy} onClick={() => void exportAs("tasks")}>
          <Download />
          Export tasks (JSON)
        </Button>
        <Button
          variant="outline"
          size="sm"
          disabled={busy}
          onClick={() => void exportAs("time-log")}
        >
          <Table />
          Export time log (CSV)
        </Button>
        <Button variant="outline" size="sm" disabled={busy} onClick={() => void importFile()}>
          <FileUp />
          Import…
        </Button>
        <Button variant="outline" size="sm" disabled={busy} onClick={() => void showBackups()}>
          <History />
          Restore…
        </Button>
      </div>
      <DataStatus
        status={status}
        saveFailure={failure?.reason ?? null}
        onApply={(imported, how) => void apply(imported, how)}
        onRestore={(from, entry) => void restore(from, entry)}
        onCancel={() => setStatus({ kind: "idle" })}
      />
    </div>
  );
}

const actionNames: Record<How, string> = { merge: "Merge", replace: "Replace" };

/** Why an action is not offered: the list it would store does not fit. */
const tooBig = (how: How, fit: StorageFit) =>
  how === "merge"
    ? `Too big to merge: your list with these tasks would need ${fit.percent}% of Norva's storage.`
    : `Too big to replace: these tasks would need ${fit.percent}% of Norva's storage.`;

function ImportReview({
  review: { from, imported, fit, runs },
  onApply,
  onCancel,
}: {
  review: Review;
  onApply: (imported: ImportedList, how: How) => void;
  onCancel: () => void;
}) {
  const notes = describeRepairs(imported.repairs);
  if (runs.count > 0) {
    const timers =
      runs.count === 1
        ? "The timer running in the file is stopped"
        : `The ${runs.count} timers running in the file are stopped`;
    const when = runs.stopAt === imported.exportedAt ? ", when the file was saved" : "";
    notes.push(`${timers} at ${stopTimeFormat.format(runs.stopAt)}${when}.`);
  }
  const offered = (["replace", "merge"] as const).filter((how) => fit[how].fits);
  return (
    <div data-slot="import-review" className="flex flex-col gap-2 rounded-lg bg-muted p-3">
      <p className="text-sm">
        Found in {from}: {describeImport(imported)}.
      </p>
      {notes.length > 0 && (
        <ul aria-label="Changes on import" className="list-disc pl-4 text-xs">
          {notes.map((note) => (
            <li key={note}>{note}</li>
          ))}
        </ul>
      )}
      {offered.length > 0 && (
        <p className="text-xs text-muted-foreground">
          Merge adds its tasks and keeps the newer copy of a task in both; Replace puts them in
          place of your list. Your list is kept as a backup first.
        </p>
      )}
      {(["merge", "replace"] as const)
        .filter((how) => !fit[how].fits)
        .map((how) => (
          <p key={how} role="alert" className="text-xs text-destructive">
            {tooBig(how, fit[how])}
          </p>
        ))}
      <div className="flex justify-end gap-2">
        <Button variant="ghost" size="sm" onClick={onCancel}>
          Cancel
        </Button>
        {offered.map((how) => (
          <Button
            key={how}
            variant={how === "merge" ? "default" : "outline"}
            size="sm"
            onClick={() => onApply(imported, how)}
          >
            {actionNames[how]}
          </Button>
        ))}
      </div>
    </div>
  );
}

function DataStatus({
  status,
  saveFailure,
  onApply,
  onRestore,
  onCancel,
}: {
  status: Status;
  saveFailure: string | null;
  onApply: (imported: ImportedList, how: How) => void;
  onRestore: (from: string, entry: BackupEntry) => void;
  onCancel: () => void;
}) {
  switch (status.kind) {
    case "idle":
      return null;
    case "busy":
    case "done":
      return (
        <p
          role="status"
          data-slot="data-status"
          className="text-xs break-all text-muted-foreground"
        >
          {status.text}
        </p>
      );
    case "error":
      return (
        <p role="alert" data-slot="data-status" className="text-xs text-destructive">
          {status.text}
        </p>
      );
    case "unsaved":
      return (
        <p role="alert" data-slot="data-status" className="text-xs text-destructive">
          Norva couldn&apos;t save the {status.how === "merge" ? "merged list" : "new list"}
          {saveFailure === null ? "" : `: ${saveFailure}`}.
        </p>
      );
    case "review":
      return <ImportReview review={status.review} onApply={onApply} onCancel={onCancel} />;
    case "backups": {
      const labels = labelBackups(status.backups);
      return (
        <ul aria-label="Backups" data-slot="backup-list" className="flex flex-col gap-1">
          {status.backups.map((entry, index) => {
            const label = labels[index]!;
            return (
              <li key={entry.name} className="flex items-center justify-between gap-2 text-sm">
                <span>
                  {label.when}
                  <span className="text-muted-foreground">
                    {" "}
                    · {label.kind} · {label.size}
                  </span>
                </span>
                <Button
                  variant="outline"
                  size="xs"
                  aria-label={label.restore}
                  onClick={() => onRestore(label.source, entry)}
                >
                  Restore
                </Button>
              </li>
            );
          })}
        </ul>
      );
    }
  }
}
