import { TriangleExclamationPoint } from "lucide-react";

/** The amber line under a task-name field that explains why the name was refused. */
export function ValidationMessage({ message }: { message: string }) {
  return (
    <p
      role="alert"
      data-slot="validation-message"
      className="flex items-center gap-2 text-xs font-medium text-amber-600 dark:text-amber-400"
    >
      <TriangleExclamationPoint aria-hidden="true" className="size-3.5 shrink-0" />
      <span>{message}</span>
    </p>
  );
}
