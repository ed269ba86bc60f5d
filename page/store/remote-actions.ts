import type { DateKey, Task } from "./task";
import { EMPTY_NAME_ERROR, typedNameError } from "./task-operations";

/** What another program (the command line, a bar, a key binding) asks of the running list. */
export type RemoteAction =
  | { action: "start"; name: string }
  | { action: "done"; name: string }
  | { action: "add"; name: string }
  | { action: "pause" }
  | { action: "toggle" };

/**
 * How it went: the list took it (or had nothing to change), the name matched no task or several,
 * or the list's rules refused it. The message is the user's, in the add form's words where the
 * form has them.
 */
export type RemoteOutcome = "ok" | "unknown" | "ambiguous" | "refused";

/** The change the store makes for an answered request, as a click would. */
export type RemoteChange =
  | { kind: "none" }
  | { kind: "toggle-running"; id: string }
  | { kind: "complete"; id: string }
  | { kind: "add"; name: string };

export interface RemoteDecision {
  outcome: RemoteOutcome;
  message: string;
  change: RemoteChange;
}

type Match = { task: Task } | { unknown: true } | { ambiguous: Task[] };

const quoted = (name: string) => `"${name.trim()}"`;

/**
 * The task `query` names in the list: a task's id (any day), else today's task of that name
 * (ignoring case and the spaces around it), else the one of today's `candidates` whose name holds
 * it. Two or more at the last step are ambiguous.
 */
export function findTask(
  list: readonly Task[],
  today: DateKey,
  query: string,
  candidates: (task: Task) => boolean = () => true,
): Match {
  const byId = list.find((task) => task.id === query);
  if (byId !== undefined) return { task: byId };
  const wanted = query.trim().toLowerCase();
  const todays = list.filter((task) => task.date === today);
  const exact = todays.filter((task) => task.name.trim().toLowerCase() === wanted);
  const [onlyExact] = exact;
  if (exact.length === 1 && onlyExact !== undefined) return { task: onlyExact };
  if (exact.length > 1) return { ambiguous: exact };
  const partial = todays.filter(
    (task) => candidates(task) && task.name.toLowerCase().includes(wanted),
  );
  const [onlyPartial] = partial;
  if (partial.length === 1 && onlyPartial !== undefined) return { task: onlyPartial };
  if (partial.length > 1) return { ambiguous: partial };
  return { unknown: true };
}

/**
 * The task a toggle starts when none runs: today's open task whose timer ran last (its last run
 * ended latest); none when no open task ran today.
 */
export function lastRunTask(list: readonly Task[], today: DateKey): Task | undefined {
  let last: Task | undefined;
  let lastEnd = -Infinity;
  for (const task of list) {
    if (task.date !== today || task.completed) continue;
    const end = task.focusIntervals.reduce((latest, run) => Math.max(latest, run.end), -Infinity);
    if (end > lastEnd) {
      last = task;
      lastEnd = end;
    }
  }
  return last;
}

const none: RemoteChange = { kind: "none" };
const answer = (
  outcome: RemoteOutcome,
  message: string,
  change: RemoteChange = none,
): RemoteDecision => ({
  outcome,
  message,
  change,
});

function unmatched(match: Exclude<Match, { task: Task }>, query: string): RemoteDecision {
  if ("unknown" in match) return answer("unknown", `No task today is named ${quoted(query)}.`);
  const names = match.ambiguous.map((task) => quoted(task.name)).join(", ");
  return answer(
    "ambiguous",
    `${quoted(query)} matches ${match.ambiguous.length} tasks today: ${names}. Give more of the name.`,
  );
}

function start(list: readonly Task[], today: DateKey, name: string): RemoteDecision {
  if (name.trim() === "") return answer("refused", EMPTY_NAME_ERROR);
  const match = findTask(list, today, name, (task) => !task.completed);
  if (!("task" in match)) return unmatched(match, name);
  const { task } = match;
  if (task.completed) {
    return answer("refused", `${quoted(task.name)} is completed; a completed task does not start.`);
  }
  if (task.isRunning) return answer("ok", `${quoted(task.name)} is running already.`);
  return answer("ok", `Started ${quoted(task.name)}.`, { kind: "toggle-running", id: task.id });
}

function pause(list: readonly Task[]): RemoteDecision {
  const running = list.find((task) => task.isRunning);
  if (running === undefined) return answer("ok", "No timer is running.");
  return answer("ok", `Paused ${quoted(running.name)}.`, {
    kind: "toggle-running",
    id: running.id,
  });
}

function toggle(list: readonly Task[], today: DateKey): RemoteDecision {
  if (list.some((task) => task.isRunning)) return pause(list);
  const last = lastRunTask(list, today);
  if (last === undefined) {
    return answer("unknown", "No task ran today: start one by name first.");
  }
  return answer("ok", `Started ${quoted(last.name)}.`, { kind: "toggle-running", id: last.id });
}

function complete(list: readonly Task[], today: DateKey, name: string): RemoteDecision {
  if (name.trim() === "") return answer("refused", EMPTY_NAME_ERROR);
  const match = findTask(list, today, name, (task) => !task.completed);
  if (!("task" in match)) return unmatched(match, name);
  const { task } = match;
  if (task.completed) return answer("ok", `${quoted(task.name)} is completed already.`);
  return answer("ok", `Completed ${quoted(task.name)}.`, { kind: "complete", id: task.id });
}

/**
 * What a request asks of `list` (the list as stored now) on `today`: the answer and the change
 * that carries it out. An add is only checked here for the typed-name rules; the store's own add
 * answers the rest (a name already used today).
 */
export function decideRemote(
  list: readonly Task[],
  today: DateKey,
  request: RemoteAction,
): RemoteDecision {
  switch (request.action) {
    case "start":
      return start(list, today, request.name);
    case "pause":
      return pause(list);
    case "toggle":
      return toggle(list, today);
    case "done":
      return complete(list, today, request.name);
    case "add": {
      const refused = typedNameError(request.name);
      if (refused !== null) return answer("refused", refused);
      return answer("ok", `Added ${quoted(request.name)} for today.`, {
        kind: "add",
        name: request.name.trim(),
      });
    }
  }
}

/** The request in an event's detail, or null when it is not one the page knows. */
export function readRemoteAction(detail: unknown): RemoteAction | null {
  if (typeof detail !== "object" || detail === null) return null;
  const { action, name } = detail as { action?: unknown; name?: unknown };
  if (action === "pause" || action === "toggle") return { action };
  if ((action === "start" || action === "done" || action === "add") && typeof name === "string") {
    return { action, name };
  }
  return null;
}
