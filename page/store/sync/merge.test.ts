import { describe, expect, it } from "vitest";
import fc from "fast-check";
import type { Task } from "../task";
import {
  addTaskToList,
  clearTaskList,
  completedClick,
  deleteTaskFromList,
  renameTaskInList,
  reorderPendingInList,
  runningClick,
} from "../task-operations";
import { answerAway, type AwayAnswer } from "../away";
import { createHlc } from "./hlc";
import { awayIntents, createJournal, tasksIntent, type Intent } from "./journal";
import { mergeOps } from "./merge";
import type { Op } from "./ops";
import { makeTask } from "../test-tasks";
import { DATES, T0, allOps, simulate, stepArbitrary } from "./test-devices";

const FAR = T0 + 365 * 86_400_000;

/** The tasks of each day in order: the views only ever show one day's tasks in list order. */
function byDay(list: readonly Task[]) {
  const days: Record<string, Task[]> = {};
  for (const task of list) (days[task.date] ??= []).push(task);
  return days;
}

describe("merge on one device", () => {
  const action = fc.record({
    action: fc.nat(9),
    a: fc.nat(30),
    b: fc.nat(30),
    ms: fc.oneof(fc.constant(0), fc.nat(1500), fc.nat(900_000)),
  });

  it("gives the list the store's own operations give, for any sequence of them", () => {
    fc.assert(
      fc.property(fc.array(action, { maxLength: 60 }), (actions) => {
        let now = T0;
        const journal = createJournal(
          "solo",
          createHlc(() => now),
          () => now,
        );
        let list: Task[] = [];
        let nextId = 0;
        const names = ["Write", "write", "Plan", "Review"];
        for (const { action: kind, a, b, ms } of actions) {
          now += ms;
          const task = list[a % Math.max(1, list.length)];
          const date = DATES[b % 2]!;
          const intents: Intent[] = [];
          let next = list;
          switch (kind) {
            case 0: {
              const id = `t${nextId++}`;
              const name = names[b % names.length]!;
              const result = addTaskToList(list, name, date, () => id);
              next = result.tasks;
              if (result.result.success) intents.push({ kind: "add", id, name, date });
              break;
            }
            case 1: {
              if (!task) break;
              const name = `${names[b % names.length]!}${a % 3 === 0 ? "" : " x"}`;
              const result = renameTaskInList(list, task.id, name);
              next = result.tasks;
              if (result.result.success) intents.push({ kind: "rename", id: task.id, name });
              break;
            }
            case 2:
            case 3:
              if (!task) break;
              next = runningClick(list, task.id, now)(list);
              if (next !== list) {
                intents.push({ kind: task.isRunning ? "stop" : "start", id: task.id, at: now });
              }
              break;
            case 4:
              if (!task) break;
              next = completedClick(list, task.id, now)(list);
              if (next !== list) {
                intents.push({
                  kind: "complete",
                  id: task.id,
                  completed: !task.completed,
                  at: now,
                });
              }
              break;
            case 5:
              if (!task || b % 2 !== 0) break;
              next = deleteTaskFromList(list, task.id);
              intents.push({ kind: "delete", id: task.id, at: now });
              break;
            case 6: {
              const pending = list.filter((t) => t.date === date && !t.completed);
              // A drag made on a list that has since lost one of them, or in a new order.
              const ordered = [...pending.slice(a % Math.max(1, pending.length)), ...pending];
              const unique = [...new Map(ordered.map((t) => [t.id, t])).values()];
              const dragged = b % 5 === 0 ? unique.slice(1) : unique;
              next = reorderPendingInList(list, date, dragged);
              intents.push({ kind: "reorder", date, ids: dragged.map((t) => t.id) });
              break;
            }
            case 7: {
              if (!task) break;
              const since = now - 60_000 * (1 + (a % 20));
              // The host reports time away once it is over: it ends by now.
              const until = Math.min(now, since + 30_000 * (b % 30));
              const answer: AwayAnswer = (["keep", "discard", "discard-and-stop"] as const)[b % 3]!;
              const question = { taskId: task.id, since, until };
              intents.push(...awayIntents(list, question, now, answer));
              next = answerAway(list, question, now, answer).tasks;
              break;
            }
            case 8:
              if (b % 6 !== 0) break;
              next = clearTaskList();
              intents.push({ kind: "clear", at: now });
              break;
            default:
              break;
          }
          for (const intent of intents) journal.record(intent);
          list = next;
        }
        const merged = mergeOps(journal.ops(), { now });
        expect(byDay(merged.tasks)).toEqual(byDay(list));
        expect(merged.notices).toEqual([]);
      }),
      { numRuns: 300 },
    );
  });
});

describe("merge across devices", () => {
  const run = fc.array(stepArbitrary, { minLength: 10, maxLength: 120 });

  it("gives one list for any order, repetition and cut of three devices' journals", () => {
    fc.assert(
      fc.property(
        run,
        fc.array(fc.nat(), { minLength: 3, maxLength: 3 }),
        fc.infiniteStream(fc.nat()),
        (steps, cuts, noise) => {
          const { devices } = simulate(steps);
          // What one reader got: a prefix of each journal (a copy still arriving).
          const prefixes = devices.map((d, i) =>
            d.written.slice(0, cuts[i]! % (d.written.length + 1)),
          );
          const ops = prefixes.flat();
          const reference = mergeOps(ops, { now: FAR });
          // Another reader got the same changes shuffled, some of them two or three times.
          const random = noise[Symbol.iterator]();
          const draw = () => random.next().value as number;
          const copies = ops.flatMap((op) => Array.from({ length: 1 + (draw() % 3) }, () => op));
          for (let i = copies.length - 1; i > 0; i--) {
            const j = draw() % (i + 1);
            [copies[i], copies[j]] = [copies[j]!, copies[i]!];
          }
          expect(mergeOps(copies, { now: FAR })).toEqual(reference);
        },
      ),
      { numRuns: 200 },
    );
  });

  it("devices that have read the same changes show the same list", () => {
    fc.assert(
      fc.property(run, (steps) => {
        const { devices, now } = simulate(steps);
        for (const device of devices) device.journal.receive(allOps(devices));
        const [a, b, c] = devices.map((d) => d.journal.merge(now + 180_000).tasks);
        expect(b).toEqual(a);
        expect(c).toEqual(a);
      }),
      { numRuns: 150 },
    );
  });

  it("loses no accepted change and never counts time twice", () => {
    fc.assert(
      fc.property(run, (steps) => {
        const { devices } = simulate(steps);
        const ops = allOps(devices);
        const { tasks } = mergeOps(ops, { now: FAR });
        const shown = new Map(tasks.map((t) => [t.id, t]));

        // Every task added is shown unless a delete or clear-all removed it.
        const removed = ops.some((op) => op.kind === "clear");
        for (const op of ops) {
          if (op.kind !== "add" || removed) continue;
          const deleted = ops.some((o) => o.kind === "delete" && o.id === op.id);
          if (!deleted) expect(shown.has(op.id)).toBe(true);
        }

        // A shown task bears the name of its latest add or rename, or that name made unique.
        const latestName = new Map<string, Op>();
        for (const op of [...ops].sort(compareForTest)) {
          if (op.kind === "add" || op.kind === "rename") latestName.set(op.id, op);
        }
        for (const task of tasks) {
          const op = latestName.get(task.id) as Op & { name: string };
          expect(task.name === op.name || task.name.startsWith(`${op.name} (`)).toBe(true);
        }

        // Runs: one timer at a time, so no two runs anywhere overlap; totals are their seconds.
        const intervals = tasks.flatMap((t) => t.focusIntervals).sort((x, y) => x.start - y.start);
        intervals.forEach((interval, i) => {
          expect(interval.end).toBeGreaterThan(interval.start);
          if (i > 0) expect(interval.start).toBeGreaterThanOrEqual(intervals[i - 1]!.end);
        });
        for (const task of tasks) {
          const seconds = task.focusIntervals.reduce(
            (sum, r) => sum + Math.floor((r.end - r.start) / 1000),
            0,
          );
          expect(task.totalFocusTime).toBe(seconds);
        }
        expect(tasks.filter((t) => t.isRunning).length).toBeLessThanOrEqual(1);
      }),
      { numRuns: 200 },
    );
  });
});

const compareForTest = (a: Op, b: Op) =>
  a.stamp.wall - b.stamp.wall ||
  a.stamp.counter - b.stamp.counter ||
  (a.device < b.device ? -1 : a.device > b.device ? 1 : a.seq - b.seq);

describe("merge rules", () => {
  const HOUR = 3_600_000;
  function devicePair() {
    let now = T0;
    const clock = () => now;
    const a = createJournal("dev-a", createHlc(clock), clock);
    const b = createJournal("dev-b", createHlc(clock), clock);
    const sync = () => {
      a.receive(b.ops());
      b.receive(a.ops());
    };
    return { a, b, sync, at: (t: number) => void (now = t), now: () => now };
  }

  it("keeps a task deleted on one device while another tracked time on it, and says so", () => {
    const { a, b, sync, at } = devicePair();
    a.record({ kind: "add", id: "x", name: "Report", date: "2025-03-03" });
    sync();
    // Apart: B tracks an hour on it while A deletes it.
    at(T0 + HOUR);
    b.record({ kind: "start", id: "x", at: T0 + HOUR });
    at(T0 + 2 * HOUR);
    b.record({ kind: "stop", id: "x", at: T0 + 2 * HOUR });
    a.record({ kind: "delete", id: "x", at: T0 + 2 * HOUR });
    sync();
    const merged = a.merge(T0 + 3 * HOUR);
    expect(merged.tasks.map((t) => [t.id, t.totalFocusTime])).toEqual([["x", 3600]]);
    expect(merged.notices).toEqual([
      {
        kind: "kept",
        taskId: "x",
        name: "Report",
        date: "2025-03-03",
        trackedOn: ["dev-b"],
        deletedOn: "dev-a",
      },
    ]);
    expect(b.merge(T0 + 3 * HOUR)).toEqual(merged);

    // Deleted again once every run was seen: gone on both.
    a.record({ kind: "delete", id: "x", at: T0 + 3 * HOUR });
    sync();
    expect(b.merge(T0 + 3 * HOUR).tasks).toEqual([]);
  });

  it("lets a delete win over time it had seen, and over a rename", () => {
    const { a, b, sync, at } = devicePair();
    a.record({ kind: "add", id: "x", name: "Report", date: "2025-03-03" });
    a.record({ kind: "start", id: "x", at: T0 });
    at(T0 + HOUR);
    a.record({ kind: "stop", id: "x", at: T0 + HOUR });
    sync();
    b.record({ kind: "rename", id: "x", name: "Report v2" });
    a.record({ kind: "delete", id: "x", at: T0 + HOUR });
    sync();
    expect(a.merge(T0 + HOUR)).toEqual({ tasks: [], notices: [], openRun: null });
  });

  it("stops the earlier run where the later start on another device began, and says so", () => {
    const { a, b, sync, at } = devicePair();
    a.record({ kind: "add", id: "x", name: "Code", date: "2025-03-03" });
    a.record({ kind: "add", id: "y", name: "Mail", date: "2025-03-03" });
    sync();
    a.record({ kind: "start", id: "x", at: T0 });
    at(T0 + HOUR);
    b.record({ kind: "start", id: "y", at: T0 + HOUR });
    at(T0 + 3 * HOUR);
    a.record({ kind: "stop", id: "x", at: T0 + 3 * HOUR });
    sync();
    const merged = a.merge(T0 + 3 * HOUR);
    const [x, y] = merged.tasks;
    expect(x).toMatchObject({ focusIntervals: [{ start: T0, end: T0 + HOUR }], isRunning: false });
    expect(y).toMatchObject({ isRunning: true, startedAt: T0 + HOUR });
    expect(merged.notices).toEqual([
      {
        kind: "timer-stopped",
        taskId: "x",
        name: "Code",
        device: "dev-a",
        at: T0 + HOUR,
        byTaskId: "y",
        byName: "Mail",
        byDevice: "dev-b",
      },
    ]);
  });

  it("says nothing when the device that started the next run had seen the first one", () => {
    const { a, b, sync, at } = devicePair();
    a.record({ kind: "add", id: "x", name: "Code", date: "2025-03-03" });
    a.record({ kind: "add", id: "y", name: "Mail", date: "2025-03-03" });
    a.record({ kind: "start", id: "x", at: T0 });
    sync();
    at(T0 + HOUR);
    b.record({ kind: "start", id: "y", at: T0 + HOUR });
    sync();
    expect(a.merge(T0 + HOUR).notices).toEqual([]);
  });

  it("keeps both devices' runs of one task and counts a run read twice once", () => {
    const { a, b, sync, at } = devicePair();
    a.record({ kind: "add", id: "x", name: "Code", date: "2025-03-03" });
    sync();
    a.record({ kind: "start", id: "x", at: T0 });
    at(T0 + HOUR);
    a.record({ kind: "stop", id: "x", at: T0 + HOUR });
    at(T0 + 2 * HOUR);
    b.record({ kind: "start", id: "x", at: T0 + 2 * HOUR });
    at(T0 + 3 * HOUR);
    b.record({ kind: "stop", id: "x", at: T0 + 3 * HOUR });
    sync();
    const twice = [...a.ops(), ...b.ops(), ...a.ops()];
    const [x] = mergeOps(twice, { now: T0 + 3 * HOUR }).tasks;
    expect(x?.totalFocusTime).toBe(7200);
    expect(x?.focusIntervals).toHaveLength(2);
  });

  it("ignores and reports changes stamped more than a day ahead of every other device", () => {
    let fast = T0 + 3 * 86_400_000;
    const a = createJournal(
      "dev-a",
      createHlc(() => T0),
      () => T0,
    );
    const c = createJournal(
      "dev-c",
      createHlc(() => fast),
      () => fast,
    );
    a.record({ kind: "add", id: "x", name: "Code", date: "2025-03-03" });
    c.record({ kind: "add", id: "y", name: "Future", date: "2025-03-06" });
    c.record({ kind: "rename", id: "y", name: "Future 2" });
    const merged = mergeOps([...a.ops(), ...c.ops()], { now: T0 });
    expect(merged.tasks.map((t) => t.id)).toEqual(["x"]);
    expect(merged.notices).toEqual([
      { kind: "ahead", device: "dev-c", changes: 2, aheadMs: 3 * 86_400_000 },
    ]);
    // Within a day of the reader's clock it is taken.
    fast = T0 + 86_400_000;
    const d = createJournal(
      "dev-d",
      createHlc(() => fast),
      () => fast,
    );
    d.record({ kind: "add", id: "z", name: "Soon", date: "2025-03-04" });
    expect(mergeOps([...a.ops(), ...d.ops()], { now: T0 }).tasks.map((t) => t.id)).toEqual([
      "x",
      "z",
    ]);
  });

  it("keeps names unique per day ignoring case: the later-named task is renamed", () => {
    const { a, b, sync } = devicePair();
    a.record({ kind: "add", id: "x", name: "Review", date: "2025-03-03" });
    b.record({ kind: "add", id: "y", name: "review", date: "2025-03-03" });
    b.record({ kind: "add", id: "z", name: "review", date: "2025-03-04" });
    sync();
    expect(a.merge(T0).tasks.map((t) => t.name)).toEqual(["Review", "review (2)", "review"]);
  });

  it("cuts a name that a suffix would take past the length limit", () => {
    const long = "n".repeat(500);
    const { a, b, sync } = devicePair();
    a.record({ kind: "add", id: "x", name: long, date: "2025-03-03" });
    b.record({ kind: "add", id: "y", name: long, date: "2025-03-03" });
    sync();
    const names = a.merge(T0).tasks.map((t) => t.name);
    expect(names[1]).toBe(`${"n".repeat(496)} (2)`);
  });

  it("merges two lists when sync is turned on as the import merge rules do", () => {
    const HOURS = (h: number) => T0 - 24 * HOUR + h * HOUR;
    const shared = { id: "same", name: "Shared", date: "2025-03-02" };
    const listA = [
      makeTask({
        ...shared,
        focusIntervals: [{ start: HOURS(1), end: HOURS(2) }],
        totalFocusTime: 3600,
      }),
      makeTask({ id: "a1", name: "Write", date: "2025-03-02" }),
    ];
    const listB = [
      makeTask({
        ...shared,
        focusIntervals: [
          { start: HOURS(1), end: HOURS(2) },
          { start: HOURS(5), end: HOURS(6) },
        ],
        totalFocusTime: 7200,
      }),
      makeTask({ id: "b1", name: "write", date: "2025-03-02", completed: true }),
    ];
    const { a, b, sync } = devicePair();
    a.record(tasksIntent(listA, T0).intent);
    b.record(tasksIntent(listB, T0).intent);
    sync();
    const merged = a.merge(T0).tasks;
    expect(merged.map((t) => [t.id, t.name, t.totalFocusTime])).toEqual([
      ["same", "Shared", 7200],
      ["a1", "Write", 0],
      ["b1", "write (2)", 0],
    ]);
  });

  it("leaves another device's runs alone when time away is discarded", () => {
    const { a, b, sync, at } = devicePair();
    a.record({ kind: "add", id: "x", name: "Code", date: "2025-03-03" });
    sync();
    a.record({ kind: "start", id: "x", at: T0 });
    at(T0 + HOUR);
    a.record({ kind: "stop", id: "x", at: T0 + HOUR });
    b.record({ kind: "start", id: "x", at: T0 + HOUR });
    at(T0 + 2 * HOUR);
    b.record({ kind: "stop", id: "x", at: T0 + 2 * HOUR });
    a.record({ kind: "discard", id: "x", since: T0 + HOUR / 2, until: T0 + 2 * HOUR });
    sync();
    expect(a.merge(T0 + 2 * HOUR).tasks[0]?.focusIntervals).toEqual([
      { start: T0, end: T0 + HOUR / 2 },
      { start: T0 + HOUR, end: T0 + 2 * HOUR },
    ]);
  });

  it("keeps a task added elsewhere that a clear-all had not seen", () => {
    const { a, b, sync } = devicePair();
    a.record({ kind: "add", id: "x", name: "Old", date: "2025-03-03" });
    sync();
    b.record({ kind: "add", id: "y", name: "New", date: "2025-03-03" });
    a.record({ kind: "clear", at: T0 });
    sync();
    expect(a.merge(T0).tasks.map((t) => t.id)).toEqual(["y"]);
  });
});
