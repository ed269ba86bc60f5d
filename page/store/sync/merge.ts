import type { DateKey, FocusInterval, Task } from "../task";
import { TASK_NAME_MAX_LENGTH } from "../../views/tasks/task-name-field";
import { cutName } from "../task-name-bound";
import { DAY_MS, compareStamps } from "./hlc";
import { addedRunId, opEntry, runId, type Op } from "./ops";

/** Something the merge did that the user should hear of. */
export type SyncNotice =
  | {
      kind: "kept";
      taskId: string;
      name: string;
      date: DateKey;
      /** Devices whose timer runs the deleting device had not seen. */
      trackedOn: string[];
      deletedOn: string;
    }
  | {
      kind: "timer-stopped";
      taskId: string;
      name: string;
      device: string;
      /** When the run was stopped: the moment the other device's run began. */
      at: number;
      byTaskId: string;
      byName: string;
      byDevice: string;
    }
  | { kind: "ahead"; device: string; changes: number; aheadMs: number };

export interface MergeResult {
  /** The list in its stored form: days in date order, each day in its own order. */
  tasks: Task[];
  notices: SyncNotice[];
  /** The timer running now, so a change that stops it can name it. */
  openRun: { runId: string; taskId: string } | null;
}

export interface MergeOptions {
  /** The reader's clock, for the changes stamped more than a day ahead of every other device. */
  now: number;
}

/** Whether two entries with one device and number are the same change (a start may carry its end). */
function sameChange(a: Op, b: Op): boolean {
  if (a.kind === "start" && b.kind === "start") {
    return a.id === b.id && a.at === b.at && compareStamps(a.stamp, b.stamp) === 0;
  }
  return canonical(a) === canonical(b);
}

const canonical = (op: Op) => JSON.stringify(opEntry(op));

/**
 * The changes once each: an entry read twice (a journal and its conflict copy, a segment and the
 * snapshot that folded it) counts once, and a start keeps the earliest end any copy gives it.
 * Two different changes under one device and number (a copied device id) are both kept.
 */
export function distinctOps(ops: Iterable<Op>): Op[] {
  const byDevice = new Map<string, Map<number, Op[]>>();
  const out: Op[][] = [];
  for (const op of ops) {
    let bySeq = byDevice.get(op.device);
    if (bySeq === undefined) byDevice.set(op.device, (bySeq = new Map<number, Op[]>()));
    const known = bySeq.get(op.seq);
    if (known === undefined) {
      const entry = [op];
      bySeq.set(op.seq, entry);
      out.push(entry);
      continue;
    }
    const index = known.findIndex((other) => sameChange(other, op));
    if (index < 0) known.push(op);
    else {
      const other = known[index]!;
      if (op.kind === "start" && other.kind === "start" && op.end !== undefined) {
        if (other.end === undefined || op.end < other.end) known[index] = op;
      }
    }
  }
  return out.flat();
}

/** Total order of changes: stamp, then device, number and (for a copied device id) content. */
export function compareOps(a: Op, b: Op): number {
  const byStamp = compareStamps(a.stamp, b.stamp);
  if (byStamp !== 0) return byStamp;
  if (a.device !== b.device) return a.device < b.device ? -1 : 1;
  if (a.seq !== b.seq) return a.seq - b.seq;
  const [x, y] = [canonical(a), canonical(b)];
  return x < y ? -1 : x > y ? 1 : 0;
}

/**
 * Splits the changes into those taken and those stamped more than a day ahead of the reader's
 * clock and of every other device's latest change: a clock that is wrong, whose changes would
 * otherwise win every later merge.
 */
function dropAhead(ops: readonly Op[], now: number) {
  const latest = new Map<string, number>();
  for (const op of ops) latest.set(op.device, Math.max(latest.get(op.device) ?? 0, op.stamp.wall));
  const ranked = [...latest].sort((a, b) => b[1] - a[1]);
  const limitFor = (device: string) => {
    const other = ranked.find(([id]) => id !== device);
    return Math.max(now, other?.[1] ?? -Infinity) + DAY_MS;
  };
  const limits = new Map([...latest.keys()].map((device) => [device, limitFor(device)]));
  const taken: Op[] = [];
  const ahead = new Map<string, { changes: number; aheadMs: number }>();
  for (const op of ops) {
    const limit = limits.get(op.device)!;
    if (op.stamp.wall <= limit) {
      taken.push(op);
      continue;
    }
    const entry = ahead.get(op.device) ?? { changes: 0, aheadMs: 0 };
    entry.changes++;
    entry.aheadMs = Math.max(entry.aheadMs, op.stamp.wall - (limit - DAY_MS));
    ahead.set(op.device, entry);
  }
  const notices: SyncNotice[] = [...ahead].map(([device, entry]) => ({
    kind: "ahead",
    device,
    ...entry,
  }));
  return { taken, notices };
}

interface TaskState {
  id: string;
  name: string;
  /** Position (in the total order) of the change that gave the name. */
  nameRank: number;
  date: DateKey;
  completed: boolean;
  completedAt: number | null;
  alive: boolean;
  deleted: { device: string; seen: Map<string, number> } | null;
  /** Each add of the task, by device and number. */
  origins: { device: string; seq: number }[];
}

/** One timer run; `pieces` are what is left of it once cut (an open piece has a null end). */
interface Run {
  id: string;
  taskId: string;
  device: string;
  seq: number;
  rank: number;
  start: number;
  end: number | null;
  /** Begun by a start (takes part in one-timer-at-a-time), not carried by an add. */
  live: boolean;
  pieces: [number, number | null][];
}

const seenBy = (seen: Map<string, number>, device: string, seq: number) =>
  seq <= (seen.get(device) ?? 0);

/** The pieces of a run outside [from, to]. */
function cutOut(pieces: Run["pieces"], from: number, to: number): Run["pieces"] {
  return pieces.flatMap(([start, end]): Run["pieces"] => {
    const stop = end ?? Infinity;
    if (to <= start || from >= stop) return [[start, end]];
    const left: Run["pieces"] = from > start ? [[start, from]] : [];
    const right: Run["pieces"] = to < stop ? [[to, end]] : [];
    return [...left, ...right];
  });
}

/** "name", then "name (2)", "name (3)", …: the first not taken on its day, within the length. */
function freeName(name: string, taken: ReadonlySet<string>): string {
  if (!taken.has(name.toLowerCase())) return name;
  for (let n = 2; ; n++) {
    const suffix = ` (${n})`;
    const candidate = `${cutName(name, TASK_NAME_MAX_LENGTH - suffix.length)}${suffix}`;
    if (!taken.has(candidate.toLowerCase())) return candidate;
  }
}

/**
 * The list every device shows once it has read the same changes, whatever order they came in.
 * Changes are replayed in stamp order: the later name and completion win, an add appends to its
 * day and a reorder moves that day's pending tasks as on one machine. Runs are then settled by
 * time: a run ends at its own stop or at the next start on any device (one timer at a time), time
 * away discarded on a device leaves that device's runs, and one task's overlapping runs count
 * once. A deleted task whose time was tracked in runs the deleting device had not seen stays,
 * with a notice. Names are then kept unique per day, the later-named task taking " (2)".
 */
export function mergeOps(input: Iterable<Op>, options: MergeOptions): MergeResult {
  const { taken, notices } = dropAhead(distinctOps(input), options.now);
  const ops = taken.sort(compareOps);

  const tasks = new Map<string, TaskState>();
  const days = new Map<DateKey, string[]>();
  const runs: Run[] = [];
  const runById = new Map<string, Run>();
  const stops: { taskId: string; at: number; run?: string }[] = [];
  const discards: { taskId: string; device: string; rank: number; since: number; until: number }[] =
    [];

  const dayOf = (date: DateKey) => {
    let order = days.get(date);
    if (order === undefined) days.set(date, (order = []));
    return order;
  };
  const addRun = (run: Run) => {
    runs.push(run);
    runById.set(run.id, run);
  };
  const deleteTask = (task: TaskState, device: string, seen: Map<string, number>) => {
    task.alive = false;
    task.deleted = { device, seen };
  };

  ops.forEach((op, rank) => {
    switch (op.kind) {
      case "add": {
        let task = tasks.get(op.id);
        if (task === undefined) {
          task = {
            id: op.id,
            name: op.name,
            nameRank: rank,
            date: op.date,
            completed: false,
            completedAt: null,
            alive: true,
            deleted: null,
            origins: [],
          };
          tasks.set(op.id, task);
          dayOf(op.date).push(op.id);
        } else {
          if (task.date !== op.date) {
            const old = dayOf(task.date);
            old.splice(old.indexOf(op.id), 1);
            dayOf(op.date).push(op.id);
            task.date = op.date;
          }
          task.name = op.name;
          task.nameRank = rank;
          task.alive = true;
          task.deleted = null;
        }
        task.origins.push({ device: op.device, seq: op.seq });
        if (op.completed !== undefined) {
          task.completed = op.completed;
          task.completedAt = op.stamp.wall;
        }
        op.runs?.forEach(([start, end], index) =>
          addRun({
            id: addedRunId(op.device, op.seq, index),
            taskId: op.id,
            device: op.device,
            seq: op.seq,
            rank,
            start,
            end,
            live: false,
            pieces: [],
          }),
        );
        break;
      }
      case "rename": {
        const task = tasks.get(op.id);
        if (task !== undefined) {
          task.name = op.name;
          task.nameRank = rank;
        }
        break;
      }
      case "complete": {
        const task = tasks.get(op.id);
        if (task !== undefined) {
          task.completed = op.completed;
          task.completedAt = op.at;
        }
        break;
      }
      case "start": {
        const task = tasks.get(op.id);
        if (task === undefined) break;
        // Only a pending task can be started: a start reopens one completed meanwhile elsewhere.
        task.completed = false;
        addRun({
          id: runId(op.device, op.seq),
          taskId: op.id,
          device: op.device,
          seq: op.seq,
          rank,
          start: op.at,
          end: op.end ?? null,
          live: true,
          pieces: [],
        });
        break;
      }
      case "stop":
        stops.push({ taskId: op.id, at: op.at, run: op.run });
        break;
      case "delete": {
        const task = tasks.get(op.id);
        // A later delete replaces an earlier one: it has seen at least as much.
        if (task !== undefined) deleteTask(task, op.device, op.seen);
        break;
      }
      case "clear":
        // Every task the clearing device had seen; one added elsewhere meanwhile stays.
        for (const task of tasks.values()) {
          if (task.origins.every((o) => seenBy(op.seen, o.device, o.seq))) {
            deleteTask(task, op.device, op.seen);
          }
        }
        break;
      case "reorder": {
        const order = dayOf(op.date);
        const isMoved = (id: string) => {
          const task = tasks.get(id)!;
          return task.alive && !task.completed;
        };
        const rankOf = new Map<string, number>();
        op.ids.forEach((id, index) => {
          if (!rankOf.has(id)) rankOf.set(id, index);
        });
        const moved = order
          .filter(isMoved)
          .map((id, index) => ({ id, key: rankOf.get(id) ?? op.ids.length + index }))
          .sort((a, b) => a.key - b.key)
          .map(({ id }) => id);
        days.set(op.date, [...order.filter((id) => !isMoved(id)), ...moved]);
        break;
      }
      case "discard":
        discards.push({
          taskId: op.id,
          device: op.device,
          rank,
          since: op.since,
          until: op.until,
        });
        break;
    }
  });

  // Stops: one naming its run ends that run; one naming none ends the task's run open then.
  const live = runs.filter((run) => run.live).sort((a, b) => a.start - b.start || a.rank - b.rank);
  for (const stop of stops) {
    let run = stop.run === undefined ? undefined : runById.get(stop.run);
    if (run === undefined && stop.run === undefined) {
      run = live.findLast((r) => r.taskId === stop.taskId && r.start <= stop.at);
    }
    if (run !== undefined && run.live && run.taskId === stop.taskId) {
      run.end = Math.max(run.start, Math.min(run.end ?? Infinity, stop.at));
    }
  }

  // One timer at a time: a run still going when the next run anywhere starts ends there.
  live.forEach((run, index) => {
    const next = live[index + 1];
    if (next === undefined || (run.end !== null && run.end <= next.start)) return;
    if (next.device !== run.device) {
      notices.push({
        kind: "timer-stopped",
        taskId: run.taskId,
        name: "",
        device: run.device,
        at: next.start,
        byTaskId: next.taskId,
        byName: "",
        byDevice: next.device,
      });
    }
    run.end = next.start;
  });

  for (const run of runs) {
    const task = tasks.get(run.taskId)!;
    // A completed task runs no timer: a run the completing device did not stop ends there.
    if (run.end === null && task.completed && task.completedAt !== null) {
      run.end = Math.max(run.start, task.completedAt);
    }
    run.pieces = run.end !== null && run.end <= run.start ? [] : [[run.start, run.end]];
  }

  const runsOf = new Map<string, Run[]>();
  for (const run of runs) {
    const list = runsOf.get(run.taskId);
    if (list === undefined) runsOf.set(run.taskId, [run]);
    else list.push(run);
  }

  // Time away discarded on a device leaves the runs that device had recorded before.
  for (const discard of discards) {
    for (const run of runsOf.get(discard.taskId) ?? []) {
      if (run.device !== discard.device || run.rank >= discard.rank) continue;
      run.pieces = cutOut(run.pieces, discard.since, discard.until);
    }
  }
  for (const [taskId, list] of runsOf)
    runsOf.set(
      taskId,
      list.filter((run) => run.pieces.length > 0),
    );

  // A deleted task stays when the deleting device had not seen all the time tracked on it.
  const kept = new Set<string>();
  for (const task of tasks.values()) {
    if (task.alive || task.deleted === null) continue;
    const { device, seen } = task.deleted;
    const unseen = (runsOf.get(task.id) ?? []).filter((run) => !seenBy(seen, run.device, run.seq));
    if (unseen.length === 0) continue;
    kept.add(task.id);
    notices.push({
      kind: "kept",
      taskId: task.id,
      name: "",
      date: task.date,
      trackedOn: [...new Set(unseen.map((run) => run.device))].sort(),
      deletedOn: device,
    });
  }
  const shown = (task: TaskState) => task.alive || kept.has(task.id);

  // Names unique per day, ignoring case: the earlier-named task keeps its name.
  const names = new Map<string, string>();
  const byDay = new Map<DateKey, TaskState[]>();
  for (const task of tasks.values()) {
    if (!shown(task)) continue;
    const list = byDay.get(task.date);
    if (list === undefined) byDay.set(task.date, [task]);
    else list.push(task);
  }
  for (const list of byDay.values()) {
    list.sort((a, b) => a.nameRank - b.nameRank || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
    const taken = new Set<string>();
    for (const task of list) {
      const name = freeName(task.name, taken);
      taken.add(name.toLowerCase());
      names.set(task.id, name);
    }
  }

  let openRun: MergeResult["openRun"] = null;
  const records = new Map<string, Task>();
  for (const task of tasks.values()) {
    if (!shown(task)) continue;
    const closed: FocusInterval[] = [];
    let open: { run: Run; start: number } | null = null;
    for (const run of runsOf.get(task.id) ?? []) {
      for (const [start, end] of run.pieces) {
        if (end === null) open = { run, start };
        else closed.push({ start, end });
      }
    }
    // One task's overlapping runs (the same run imported twice) count once.
    closed.sort((a, b) => a.start - b.start || a.end - b.end);
    const focusIntervals: FocusInterval[] = [];
    for (const interval of closed) {
      const last = focusIntervals[focusIntervals.length - 1];
      if (last !== undefined && interval.start < last.end) {
        if (interval.end > last.end)
          focusIntervals[focusIntervals.length - 1] = { ...last, end: interval.end };
      } else focusIntervals.push({ ...interval });
    }
    let startedAt: number | null = null;
    if (open !== null) {
      startedAt = open.start;
      for (const { start, end } of focusIntervals) {
        if (start <= startedAt && startedAt < end) startedAt = end;
      }
      openRun = { runId: open.run.id, taskId: task.id };
    }
    records.set(task.id, {
      id: task.id,
      name: names.get(task.id)!,
      date: task.date,
      completed: task.completed,
      totalFocusTime: focusIntervals.reduce(
        (sum, { start, end }) => sum + Math.floor((end - start) / 1000),
        0,
      ),
      isRunning: open !== null,
      startedAt,
      focusIntervals,
    });
  }

  const list: Task[] = [];
  for (const date of [...days.keys()].sort()) {
    for (const id of days.get(date)!) {
      const record = records.get(id);
      if (record !== undefined) list.push(record);
    }
  }

  const nameOf = (id: string) => records.get(id)?.name ?? tasks.get(id)?.name ?? "";
  const told = notices
    .filter((notice) => notice.kind !== "timer-stopped" || records.has(notice.taskId))
    .map((notice): SyncNotice => {
      if (notice.kind === "kept") return { ...notice, name: nameOf(notice.taskId) };
      if (notice.kind === "timer-stopped") {
        return { ...notice, name: nameOf(notice.taskId), byName: nameOf(notice.byTaskId) };
      }
      return notice;
    });
  return { tasks: list, notices: told, openRun };
}
