import type { DateKey, Task } from "../task";
import { readImport, type ImportRepairs } from "../import-tasks";
import { serializeTasks } from "../persistence";
import { cutName } from "../task-name-bound";
import type { Hlc } from "./hlc";
import { mergeOps, type MergeResult } from "./merge";
import { encodeOpLine, parseOpLine, runId, type Op, type OpBody } from "./ops";

/**
 * What the store did, as it records it after applying the change locally: the operation the user
 * asked for, with the moment it was made where it has one. The journal adds what it knows
 * (the run a pause ends, what a delete had seen).
 */
export type Intent =
  | { kind: "add"; id: string; name: string; date: DateKey }
  | { kind: "rename"; id: string; name: string }
  | { kind: "delete"; id: string; at: number }
  | { kind: "complete"; id: string; completed: boolean; at: number }
  | { kind: "start"; id: string; at: number }
  | { kind: "stop"; id: string; at: number }
  | { kind: "reorder"; date: DateKey; ids: string[] }
  | { kind: "discard"; id: string; since: number; until: number }
  | { kind: "clear"; at: number }
  /** Whole tasks merged in (turning sync on, Merge and Replace, sample data), checked first. */
  | { kind: "tasks"; tasks: Task[] };

/** Runs per add line: keeps a line of a task with very many runs far below the line limit. */
const RUNS_PER_LINE = 1000;

/** A typed name as the add form leaves it: trimmed and within its length. */
const typedName = (name: string) => cutName(name.trim()).trimEnd();

/** The task's add entries: its state and runs, the runs split over several when there are many. */
function addsForTask(task: Task): OpBody[] {
  const runs = task.focusIntervals.map(({ start, end }): [number, number] => [start, end]);
  const bodies: OpBody[] = [];
  for (let from = 0; from === 0 || from < runs.length; from += RUNS_PER_LINE) {
    bodies.push({
      kind: "add",
      id: task.id,
      name: task.name,
      date: task.date,
      completed: task.completed,
      runs: runs.slice(from, from + RUNS_PER_LINE),
    });
  }
  if (task.isRunning && task.startedAt !== null) {
    bodies.push({ kind: "start", id: task.id, at: task.startedAt });
  }
  return bodies;
}

/**
 * A list to record as whole tasks, put through the rules typed input meets first (as an import
 * is): names trimmed and bounded, runs inside a sane window, totals counted from the runs.
 */
export function tasksIntent(list: readonly Task[], now: number) {
  const checked = readImport(serializeTasks(list), now);
  const tasks = checked.ok ? checked.tasks : [];
  const repairs: ImportRepairs | null = checked.ok ? checked.repairs : null;
  return { intent: { kind: "tasks", tasks } as Intent, repairs };
}

/** What the journal knows when it records: the run going on and what it has read. */
export interface RecordView {
  openRun: MergeResult["openRun"];
  seen: Map<string, number>;
}

/** The entries an intent is recorded as, given what the recording device shows. */
export function bodiesForIntent(intent: Intent, view: RecordView): OpBody[] {
  const { openRun } = view;
  const stopOpen = (at: number): OpBody[] =>
    openRun === null ? [] : [{ kind: "stop", id: openRun.taskId, at, run: openRun.runId }];
  const stopIf = (id: string, at: number) => (openRun?.taskId === id ? stopOpen(at) : []);
  switch (intent.kind) {
    case "add":
      return [{ kind: "add", id: intent.id, name: typedName(intent.name), date: intent.date }];
    case "rename":
      return [{ kind: "rename", id: intent.id, name: typedName(intent.name) }];
    case "delete":
      // The run is discarded with the task; its stop keeps it from running on elsewhere.
      return [
        ...stopIf(intent.id, intent.at),
        { kind: "delete", id: intent.id, seen: new Map(view.seen) },
      ];
    case "complete": {
      const { id, completed, at } = intent;
      return [...(completed ? stopIf(id, at) : []), { kind: "complete", id, completed, at }];
    }
    case "start":
      if (openRun?.taskId === intent.id) return [];
      // Starting stops the timer running, as on one machine.
      return [...stopOpen(intent.at), { kind: "start", id: intent.id, at: intent.at }];
    case "stop": {
      const run = openRun?.taskId === intent.id ? openRun.runId : undefined;
      return [{ kind: "stop", id: intent.id, at: intent.at, ...(run ? { run } : {}) }];
    }
    case "reorder":
      return [{ kind: "reorder", date: intent.date, ids: [...intent.ids] }];
    case "discard":
      return [{ kind: "discard", id: intent.id, since: intent.since, until: intent.until }];
    case "clear":
      return [...stopOpen(intent.at), { kind: "clear", seen: new Map(view.seen) }];
    case "tasks":
      return intent.tasks.flatMap(addsForTask);
  }
}

export interface Journal {
  readonly device: string;
  /** Records a local intent; answers the stamped entries to append to this device's journal. */
  record: (intent: Intent) => Op[];
  /** Takes in entries read from the folder (any device, any order, repeated); true if any was new. */
  receive: (ops: Iterable<Op>) => boolean;
  /** A device's snapshot covers its changes up to `seq`, some folded away. */
  covered: (device: string, seq: number) => void;
  /** Per device, the last change up to which every change has been read. */
  seen: () => Map<string, number>;
  /** Every change held. */
  ops: () => Op[];
  /** The merged list, recomputed only after something new arrived. */
  merge: (now: number) => MergeResult;
  /** The last change number this device gave. */
  lastSeq: () => number;
  /** Numbers changes after `seq` from now on (another window of this device recorded up to it). */
  advance: (seq: number) => void;
  /** Changes not recorded because no device could read them back, with why; taken once. */
  takeRefused: () => { intent: Intent["kind"]; reason: string }[];
}

/**
 * The changes one device holds: its own, as recorded, and every other device's as read. Stamps
 * its own with its hybrid clock, after every stamp read.
 */
export function createJournal(
  device: string,
  hlc: Hlc,
  readClock: () => number,
  lastSeq = 0,
): Journal {
  const held = new Map<string, Op[]>();
  const all: Op[] = [];
  const seqs = new Map<string, Set<number>>();
  const coveredUpTo = new Map<string, number>();
  let seq = lastSeq;
  let cache: { now: number; result: MergeResult } | null = null;
  const refused: { intent: Intent["kind"]; reason: string }[] = [];
  // The run going on as this device knows it; undefined once changes were read since.
  let openRun: MergeResult["openRun"] | undefined = undefined;

  function hold(op: Op): boolean {
    const key = `${op.device}\u0000${op.seq}`;
    const known = held.get(key);
    if (known === undefined) held.set(key, [op]);
    else {
      const text = encodeOpLine(op);
      if (known.some((other) => encodeOpLine(other) === text)) return false;
      known.push(op);
    }
    all.push(op);
    let set = seqs.get(op.device);
    if (set === undefined) seqs.set(op.device, (set = new Set()));
    set.add(op.seq);
    cache = null;
    return true;
  }

  function seen(): Map<string, number> {
    const frontier = new Map<string, number>();
    for (const [id, set] of seqs) {
      let n = coveredUpTo.get(id) ?? 0;
      while (set.has(n + 1)) n++;
      if (n > 0) frontier.set(id, n);
    }
    for (const [id, n] of coveredUpTo) if (!frontier.has(id)) frontier.set(id, n);
    return frontier;
  }

  // The clock only decides which changes are too far ahead: a minute's drift changes nothing.
  function merge(now: number): MergeResult {
    if (cache === null || Math.abs(cache.now - now) > 60_000) {
      cache = { now, result: mergeOps(all, { now }) };
      openRun = cache.result.openRun;
    }
    return cache.result;
  }

  return {
    device,
    record(intent) {
      // A click must not wait for a merge of years of changes: the run going on is known from
      // the last merge and this device's own changes since; only changes read since need one.
      if (openRun === undefined) openRun = merge(readClock()).openRun;
      // Whole tasks meet the rules typed input meets first (a sample run ending later today).
      const checked =
        intent.kind === "tasks" ? tasksIntent(intent.tasks, readClock()).intent : intent;
      const bodies = bodiesForIntent(checked, { openRun, seen: seen() });
      const ops: Op[] = [];
      for (const body of bodies) {
        const op = { ...body, device, seq: seq + 1, stamp: hlc.tick() };
        // Only what every device will read back is kept: another device would skip the rest.
        const readBack = parseOpLine(encodeOpLine(op).trimEnd(), device);
        if (!readBack.ok) {
          refused.push({ intent: intent.kind, reason: readBack.reason });
          continue;
        }
        seq++;
        ops.push(op);
      }
      for (const op of ops) {
        hold(op);
        if (op.kind === "start") openRun = { runId: runId(device, op.seq), taskId: op.id };
        else if (op.kind === "stop" && op.run === openRun?.runId) openRun = null;
      }
      return ops;
    },
    receive(ops) {
      let added = false;
      for (const op of ops) {
        if (op.device !== device) hlc.receive(op.stamp);
        if (hold(op)) added = true;
        if (op.device === device && op.seq > seq) seq = op.seq;
      }
      if (added) openRun = undefined;
      return added;
    },
    covered(id, upTo) {
      if (upTo > (coveredUpTo.get(id) ?? 0)) coveredUpTo.set(id, upTo);
      openRun = undefined;
      if (id === device && upTo > seq) seq = upTo;
      cache = null;
    },
    seen,
    ops: () => all,
    merge,
    lastSeq: () => seq,
    advance(upTo) {
      if (upTo > seq) seq = upTo;
    },
    takeRefused: () => refused.splice(0),
  };
}

/**
 * The intents of an answer about time away, as `answerAway` changes the list: the stretch is
 * discarded from the task's runs, a run begun before the return ends where the time away began,
 * and "discard" runs the task on from `now`.
 */
export function awayIntents(
  list: readonly Task[],
  question: { taskId: string; since: number; until: number },
  now: number,
  answer: "keep" | "discard" | "discard-and-stop",
): Intent[] {
  if (answer === "keep") return [];
  const target = list.find((task) => task.id === question.taskId);
  if (target === undefined) return [];
  const { taskId: id, since, until } = question;
  const intents: Intent[] = [{ kind: "discard", id, since, until }];
  const startedAt = target.isRunning ? target.startedAt : null;
  if (startedAt !== null && startedAt < until) {
    intents.push({ kind: "stop", id, at: since });
    if (answer === "discard") intents.push({ kind: "start", id, at: now });
  } else if (answer === "discard-and-stop" && target.isRunning && (startedAt ?? now) <= now) {
    intents.push({ kind: "stop", id, at: now });
  }
  return intents;
}
