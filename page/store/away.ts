import type { Task } from "./task";
import { stopTaskTimer } from "./time";

/** The event the host dispatches on the main window's `window` after the user was away. */
export const AWAY_EVENT = "norva:away";

export type AwayReason = "idle" | "sleep" | "locked";

/** One stretch away from the computer, as the host reports it (epoch milliseconds). */
export interface AwayMessage {
  id: string;
  since: number;
  until: number;
  reason: AwayReason;
}

const REASONS: readonly string[] = ["idle", "sleep", "locked"];

/** The message in an event's detail, or null when it is not one (it is then ignored). */
export function parseAwayMessage(detail: unknown): AwayMessage | null {
  if (typeof detail !== "object" || detail === null) return null;
  const { id, since, until, reason } = detail as Record<string, unknown>;
  if (typeof id !== "string" || id === "") return null;
  if (!Number.isFinite(since) || !Number.isFinite(until)) return null;
  if ((until as number) < (since as number)) return null;
  if (typeof reason !== "string" || !REASONS.includes(reason)) return null;
  return { id, since: since as number, until: until as number, reason: reason as AwayReason };
}

/** What the user chose: keep the away time, or drop it and go on or stop. */
export type AwayAnswer = "keep" | "discard" | "discard-and-stop";

/**
 * The list after the user's answer about time away from `since`. Discarding ends the task's
 * run at `since` (a run that started after the user left adds nothing) and, for "discard",
 * starts a new run at `now`. Nothing changes when the task no longer runs: a run already ended
 * is the user's own doing and is not touched.
 */
export function answerAway(
  list: Task[],
  taskId: string,
  since: number,
  now: number,
  answer: AwayAnswer,
): Task[] {
  if (answer === "keep") return list;
  const target = list.find((task) => task.id === taskId && task.isRunning);
  if (target === undefined) return list;
  const stopped = stopTaskTimer(target, since);
  const next = answer === "discard" ? { ...stopped, isRunning: true, startedAt: now } : stopped;
  return list.map((task) => (task === target ? next : task));
}

/** An open question about time away: the task it concerns and the whole stretch. */
export interface AwayQuestion {
  taskId: string;
  taskName: string;
  since: number;
  until: number;
}

/**
 * The question to ask after `message`, given the one already open (if any). A message for a
 * stretch already seen is ignored; one arriving while a question is open widens that question
 * (the user answers once for the whole time away). Nothing is asked when no task runs, when the
 * question is turned off (`thresholdMs` 0) or for a stretch shorter than the threshold.
 */
export function nextAwayQuestion(
  open: AwayQuestion | null,
  message: AwayMessage,
  tasks: readonly Task[],
  thresholdMs: number,
): AwayQuestion | null {
  if (thresholdMs <= 0) return open;
  if (open !== null) {
    return {
      ...open,
      since: Math.min(open.since, message.since),
      until: Math.max(open.until, message.until),
    };
  }
  if (message.until - message.since < thresholdMs) return null;
  const running = tasks.find((task) => task.isRunning);
  if (running === undefined) return null;
  return { taskId: running.id, taskName: running.name, since: message.since, until: message.until };
}

/** "42 min", "1 h 5 min": how long the user was away, in whole minutes. */
export function formatAwayDuration(ms: number): string {
  const minutes = Math.max(1, Math.round(ms / 60_000));
  if (minutes < 60) return `${minutes} min`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours} h` : `${hours} h ${rest} min`;
}
