import { Plus } from "lucide-react";
import { useState, type FormEvent } from "react";
import type { TaskResult } from "../../store/task";
import { Button } from "../../widgets/button";
import { mergeClassNames } from "../../widgets/merge-class-names";
import { TASK_NAME_FIELD_CLASSES, TASK_NAME_MAX_LENGTH } from "./task-name-field";
import { ValidationMessage } from "./validation-message";

interface AddTaskFormProps {
  selectedDate: string;
  displayDate: string;
  onAddTask: (name: string) => TaskResult;
}

export function AddTaskForm({ selectedDate, displayDate, onAddTask }: AddTaskFormProps) {
  const [text, setText] = useState("");
  const [message, setMessage] = useState<string | null>(null);
  const [messageDate, setMessageDate] = useState(selectedDate);

  // A message about one date means nothing on another: drop it when the date changes, keep the text.
  if (messageDate !== selectedDate) {
    setMessageDate(selectedDate);
    setMessage(null);
  }

  const trimmed = text.trim();

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (!trimmed) return;
    const result = onAddTask(trimmed);
    if (result.success) {
      setText("");
      setMessage(null);
    } else if (result.error) {
      setMessage(result.error);
    }
  };

  return (
    <div data-slot="add-task-form" className="flex flex-col gap-2">
      <form className="flex gap-2" onSubmit={submit}>
        <input
          type="text"
          value={text}
          placeholder={`Add a task for ${displayDate}...`}
          aria-label="Task name"
          maxLength={TASK_NAME_MAX_LENGTH}
          aria-invalid={message !== null}
          className={mergeClassNames(TASK_NAME_FIELD_CLASSES, "h-9 rounded-lg px-3")}
          onChange={(event) => {
            setText(event.target.value);
            setMessage(null);
          }}
        />
        <Button type="submit" size="lg" disabled={!trimmed}>
          <Plus />
          Add
        </Button>
      </form>
      {message !== null && <ValidationMessage message={message} />}
    </div>
  );
}
