import { useState } from "react";
import type { Task } from "../../store/task";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "../../widgets/alert-dialog";

interface DeleteTaskDialogProps {
  /** The task asked about; null keeps the dialog closed. */
  task: Task | null;
  onDelete: (id: string) => void;
  /** Called when the dialog is answered either way. */
  onClose: () => void;
}

export function DeleteTaskDialog({ task, onDelete, onClose }: DeleteTaskDialogProps) {
  // The caller clears `task` as soon as the dialog is answered; the closing transition
  // should still name the task it asked about instead of flashing empty quotes.
  const [lastTask, setLastTask] = useState(task);
  if (task !== null && task !== lastTask) setLastTask(task);
  const name = (task ?? lastTask)?.name ?? "";

  return (
    <AlertDialog
      open={task !== null}
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
    >
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Delete task?</AlertDialogTitle>
          <AlertDialogDescription>Are you sure you want to delete “{name}”?</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <AlertDialogAction
            onClick={() => {
              if (task) onDelete(task.id);
              onClose();
            }}
          >
            Yes, Delete
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
