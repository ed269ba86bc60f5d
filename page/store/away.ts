import type { FocusInterval, Task } from "./task";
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

/** An open question about time away: the task it concerns and the whole stretch. */
export interface AwayQuestion {
  taskId: string;
  taskName: string;
  since: number;
  until: number;
}

/** The list after an answer, and how many milliseconds of the stretch it took off the task. */
export interface AwayOutcome {
  tasks: Task[];
  discardedMs: number;
}

const wholeSeconds = ({ start, end }: FocusInterval) => Math.floor((end - start) / 1000);

/** `run` without the part inside [from, to]: none, one or two pieces, and the milliseconds cut. */
function cutRun(run: FocusInterval, from: number, to: number) {
  const cutStart = Math.max(run.start, from);
  const cutEnd = Math.min(run.end, to);
  if (cutEnd <= cutStart) return { pieces: [run], cutMs: 0 };
  const pieces: FocusInterval[] = [];
  if (run.start < cutStart) pieces.push({ start: run.start, end: cutStart });
  if (cutEnd < run.end) pieces.push({ start: cutEnd, end: run.end });
  return { pieces, cutMs: cutEnd - cutStart };
}

/**
 * The list after the user's answer about the stretch `[since, until]` away, given at `now`.
 * Discarding takes the stretch off the task's finished runs (a run the user ended after coming
 * back loses only its part inside the stretch) and, when the task still runs a run begun before
 * the return, ends that run at `since`: the time from the return to the answer went to the
 * question. "discard" then runs the task on from `now`; "discard-and-stop" leaves it stopped.
 * A task that no longer runs is not started. Applying the same answer again changes nothing
 * more, so an answer kept unsaved can be applied again on a later list.
 */
export function answerAway(
  list: Task[],
  question: Pick<AwayQuestion, "taskId" | "since" | "until">,
  now: number,
  answer: AwayAnswer,
): AwayOutcome {
  const unchanged = { tasks: list, discardedMs: 0 };
  if (answer === "keep") return unchanged;
  const target = list.find((task) => task.id === question.taskId);
  if (target === undefined) return unchanged;
  const { since, until } = question;

  let discardedMs = 0;
  let lostSeconds = 0;
  const focusIntervals = target.focusIntervals.flatMap((run) => {
    const { pieces, cutMs } = cutRun(run, since, until);
    if (cutMs === 0) return pieces;
    discardedMs += cutMs;
    lostSeconds += wholeSeconds(run) - pieces.reduce((sum, piece) => sum + wholeSeconds(piece), 0);
    return pieces;
  });
  let task: Task =
    discardedMs === 0
      ? target
      : {
          ...target,
          // Finished seconds are whole seconds per run, so the cut runs' seconds are recounted.
          totalFocusTime: Math.max(0, target.totalFocusTime - lostSeconds),
          focusIntervals,
        };

  const startedAt = task.isRunning ? task.startedAt : null;
  if (startedAt !== null && startedAt < until) {
    discardedMs += Math.max(0, Math.min(until, now) - Math.max(startedAt, since));
    const stopped = stopTaskTimer(task, since);
    task = answer === "discard" ? { ...stopped, isRunning: true, startedAt: now } : stopped;
  } else if (answer === "discard-and-stop" && task.isRunning && (startedAt ?? now) <= now) {
    // A run begun after the return is the user's own; asked to stop, it ends now. One begun
    // after the answer (the other window's, seen when this answer is applied again) stays.
    task = stopTaskTimer(task, now);
  }
  if (task === target) return unchanged;
  return { tasks: list.map((item) => (item === target ? task : item)), discardedMs };
}

/**
 * The task that was running at `at`: the one whose current run began by then, else the one with
 * a finished run across it. A run begun after `at` (the user switched tasks on coming back) is
 * not the one the time away went to.
 */
export function taskRunningAt(tasks: readonly Task[], at: number): Task | undefined {
  const live = tasks.find(
    (task) => task.isRunning && task.startedAt !== null && task.startedAt <= at,
  );
  if (live !== undefined) return live;
  return tasks.find((task) =>
    task.focusIntervals.some(({ start, end }) => start <= at && at < end),
  );
}

/**
 * The question to ask after `message`, given the one already open (if any). A message for a
 * stretch already seen is ignored; one arriving while a question is open widens that question
 * (the user answers once for the whole time away). The question names the task that was
 * running when the user left, even if it has stopped or another has started since. Nothing is
 * asked when no task was running then, when the question is turned off (`thresholdMs` 0) or
 * for a stretch shorter than the threshold.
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
  const task = taskRunningAt(tasks, message.since);
  if (task === undefined) return null;
  return { taskId: task.id, taskName: task.name, since: message.since, until: message.until };
}

/** "42 min", "1 h 5 min": how long the user was away, in whole minutes. */
export function formatAwayDuration(ms: number): string {
  const minutes = Math.max(1, Math.round(ms / 60_000));
  if (minutes < 60) return `${minutes} min`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours} h` : `${hours} h ${rest} min`;
}
