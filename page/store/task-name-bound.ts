import { TASK_NAME_MAX_LENGTH } from "../views/tasks/task-name-field";

/**
 * The first `length` UTF-16 units of `text` (the add form's limit by default), one fewer when
 * the cut would split a surrogate pair, so no half character is ever stored.
 */
export function cutName(text: string, length: number = TASK_NAME_MAX_LENGTH): string {
  if (text.length <= length) return text;
  const cut = text.slice(0, Math.max(0, length));
  return /[\uD800-\uDBFF]$/.test(cut) ? cut.slice(0, -1) : cut;
}
