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
  task: Task | null;
  onConfirm: () => void;
  onCancel: () => void;
}

export function DeleteTaskDialog({ task, onConfirm, onCancel }: DeleteTaskDialogProps) {
  // The caller clears `task` as soon as the dialog is answered; the closing transition
  // should still name the task it asked about instead of flashing empty quotes.
  const [lastTask, setLastTask] = useState(task);
  if (task !== null && task !== lastTask) setLastTask(task);
  const name = (task ?? lastTask)?.name ?? "";

  return (
    <AlertDialog
      open={task !== null}
      onOpenChange={(open) => {
        if (!open) onCancel();
      }}
    >
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Delete task?</AlertDialogTitle>
          <AlertDialogDescription>Are you sure you want to delete “{name}”?</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <AlertDialogAction onClick={onConfirm}>Yes, Delete</AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
