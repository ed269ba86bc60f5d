import { Download, FileUp, History, Table } from "lucide-react";
import { useState } from "react";
import { listBackups, openFile, readBackup, saveFile, type BackupEntry } from "../../host-commands";
import { errorMessage } from "../../error-message";
import { buildTimeLogCsv } from "../../store/export-csv";
import { buildTasksExport, suggestedExportName } from "../../store/export-json";
import { describeImport, readImport, type ImportedList } from "../../store/import-tasks";
import { mergeTasks, replaceTasks } from "../../store/merge-tasks";
import { useTaskList } from "../../store/tasks-store";
import { Button } from "../../widgets/button";
import { backupBeforeChange } from "./backups";

/** What the section shows under its buttons. */
type Status =
  | { kind: "idle" }
  | { kind: "busy"; text: string }
  | { kind: "done"; text: string }
  | { kind: "error"; text: string }
  | { kind: "review"; from: string; imported: ImportedList }
  | { kind: "backups"; backups: BackupEntry[] };

/** Export, import and restore: the user's list in and out of Norva. */
export function DataSection() {
  const { tasks, changeTasks } = useTaskList();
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
      const answer = await saveFile(
        kind === "tasks"
          ? {
              suggestedName: suggestedExportName("tasks", now),
              filterName: "Norva tasks (JSON)",
              mime: "application/json",
              content: buildTasksExport(tasks, now),
            }
          : {
              suggestedName: suggestedExportName("time-log", now),
              filterName: "Time log (CSV)",
              mime: "text/csv",
              content: buildTimeLogCsv(tasks, now),
            },
      );
      return answer.cancelled
        ? { kind: "idle" }
        : { kind: "done", text: `Saved to ${answer.path}` };
    });

  const review = (from: string, text: string): Status => {
    const read = readImport(text);
    return read.ok
      ? { kind: "review", from, imported: read }
      : { kind: "error", text: read.message };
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

  const restore = (entry: BackupEntry) =>
    run(async () => review(`the backup of ${entry.date}`, await readBackup(entry.name)));

  const apply = (imported: ImportedList, how: "merge" | "replace") =>
    run(async () => {
      setStatus({ kind: "busy", text: "Keeping a backup of the list first…" });
      const now = Date.now();
      await backupBeforeChange(tasks, now);
      changeTasks((list) =>
        how === "merge" ? mergeTasks(list, imported, now) : replaceTasks(list, imported, now),
      );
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
        onApply={(imported, how) => void apply(imported, how)}
        onRestore={(entry) => void restore(entry)}
        onCancel={() => setStatus({ kind: "idle" })}
      />
    </div>
  );
}

function DataStatus({
  status,
  onApply,
  onRestore,
  onCancel,
}: {
  status: Status;
  onApply: (imported: ImportedList, how: "merge" | "replace") => void;
  onRestore: (entry: BackupEntry) => void;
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
    case "review":
      return (
        <div data-slot="import-review" className="flex flex-col gap-2 rounded-lg bg-muted p-3">
          <p className="text-sm">
            Found in {status.from}: {describeImport(status.imported)}.
          </p>
          <p className="text-xs text-muted-foreground">
            Merge adds its tasks and keeps the newer copy of a task in both; Replace puts them in
            place of your list. Your list is kept as a backup first.
          </p>
          <div className="flex justify-end gap-2">
            <Button variant="ghost" size="sm" onClick={onCancel}>
              Cancel
            </Button>
            <Button variant="outline" size="sm" onClick={() => onApply(status.imported, "replace")}>
              Replace
            </Button>
            <Button size="sm" onClick={() => onApply(status.imported, "merge")}>
              Merge
            </Button>
          </div>
        </div>
      );
    case "backups":
      return (
        <ul aria-label="Backups" data-slot="backup-list" className="flex flex-col gap-1">
          {status.backups.map((entry) => (
            <li key={entry.name} className="flex items-center justify-between gap-2 text-sm">
              <span>
                {entry.date}
                <span className="text-muted-foreground">
                  {" "}
                  · {entry.taskCount === null ? "unreadable" : `${entry.taskCount} tasks`}
                </span>
              </span>
              <Button
                variant="outline"
                size="xs"
                aria-label={`Restore the backup of ${entry.date}`}
                onClick={() => onRestore(entry)}
              >
                Restore
              </Button>
            </li>
          ))}
        </ul>
      );
  }
}
