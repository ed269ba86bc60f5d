import { Check, X } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { TaskResult } from "../../store/task";
import { Button } from "../../widgets/button";
import { mergeClassNames } from "../../widgets/merge-class-names";
import { TASK_NAME_FIELD_CLASSES, TASK_NAME_MAX_LENGTH } from "./task-name-field";
import { ValidationMessage } from "./validation-message";

interface RenameTaskFormProps {
  taskId: string;
  initialName: string;
  onRename: (id: string, name: string) => TaskResult;
  onDone: () => void;
}

export function RenameTaskForm({ taskId, initialName, onRename, onDone }: RenameTaskFormProps) {
  const [name, setName] = useState(initialName);
  const fieldRef = useRef<HTMLInputElement>(null);
  // The form appears because the user asked to rename, so the focus follows into its field.
  useEffect(() => fieldRef.current?.focus(), []);
  const [message, setMessage] = useState<string | null>(null);

  const save = () => {
    // Untrimmed on purpose: the store trims and judges the name.
    const result = onRename(taskId, name);
    if (result.success) onDone();
    else if (result.error) setMessage(result.error);
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      save();
    } else if (event.key === "Escape") {
      event.preventDefault();
      onDone();
    }
  };

  return (
    <>
      <div data-slot="rename-task-form" className="flex items-center gap-2">
        <input
          type="text"
          ref={fieldRef}
          value={name}
          aria-label={`New name for ${initialName}`}
          maxLength={TASK_NAME_MAX_LENGTH}
          aria-invalid={message !== null}
          className={mergeClassNames(TASK_NAME_FIELD_CLASSES, "h-8 rounded-md px-2.5")}
          onChange={(event) => {
            setName(event.target.value);
            setMessage(null);
          }}
          onKeyDown={handleKeyDown}
        />
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label="Save task name"
          title="Save"
          onClick={save}
        >
          <Check className="size-3.5" />
        </Button>
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label="Cancel rename"
          title="Cancel"
          onClick={onDone}
        >
          <X className="size-3.5" />
        </Button>
      </div>
      {message !== null && <ValidationMessage message={message} />}
    </>
  );
}
