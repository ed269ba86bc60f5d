import { Trash } from "lucide-react";
import { useState } from "react";
import { errorMessage } from "../error-message";
import { useTaskList } from "../store/tasks-store";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "../widgets/alert-dialog";
import { Button } from "../widgets/button";
import { backupBeforeChange } from "./settings/backups";

export function ClearAllButton() {
  const { tasks, clearAllTasks } = useTaskList();
  const [open, setOpen] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  // The list is kept as a backup first (Settings › Restore brings it back); without a backup
  // nothing is cleared.
  const confirm = () => {
    setFailure(null);
    backupBeforeChange(tasks, Date.now(), "clear").then(
      () => {
        clearAllTasks();
        setOpen(false);
      },
      (error: unknown) =>
        setFailure(
          `Nothing was cleared: Norva couldn't keep a backup first (${errorMessage(error)}).`,
        ),
    );
  };

  return (
    <>
      <Button
        type="button"
        variant="ghost"
        size="icon-sm"
        aria-label="Clear all data"
        title="Clear all data"
        disabled={tasks.length === 0}
        onClick={() => setOpen(true)}
        className="text-muted-foreground hover:text-destructive"
      >
        <Trash className="size-4" />
      </Button>
      <AlertDialog open={open} onOpenChange={setOpen}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>Clear all data?</AlertDialogTitle>
            <AlertDialogDescription>
              This will delete all tasks and tracked time across every date.
            </AlertDialogDescription>
            {failure !== null && (
              <p role="alert" className="text-sm text-destructive">
                {failure}
              </p>
            )}
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>Cancel</AlertDialogCancel>
            <AlertDialogAction onClick={confirm}>Yes, Clear All</AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </>
  );
}
