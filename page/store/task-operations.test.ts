import { describe, expect, it } from "vitest";
import fc from "fast-check";
import type { DateKey, Task } from "./task";
import {
  CONTROL_CHARACTER_ERROR,
  DUPLICATE_NAME_ERROR,
  EMPTY_NAME_ERROR,
  LONG_NAME_ERROR,
  addTaskToList,
  typedNameError,
  clearTaskList,
  completedClick,
  deleteTaskFromList,
  pauseTaskInList,
  renameTaskInList,
  reorderPendingInList,
  runningClick,
  setCompletedInList,
  startTaskInList,
  toggleCompletedInList,
  toggleRunningInList,
} from "./task-operations";
import { getLiveElapsedSeconds, stopTaskTimer } from "./time";
import { makeTask } from "./test-tasks";

const D1 = "2025-06-01";
const D2 = "2025-06-02";
const T0 = Date.UTC(2025, 5, 1, 12);

/** Freezes the list and its records so any change in place throws. */
function frozen(list: Task[]): Task[] {
  for (const task of list) {
    for (const interval of task.focusIntervals) Object.freeze(interval);
    Object.freeze(task.focusIntervals);
    Object.freeze(task);
  }
  return Object.freeze(list) as Task[];
}

const names = (list: Task[]) => list.map((task) => task.name);

describe("typedNameError", () => {
  it.each([
    ["Plan", null],
    // The field's limit counts the trimmed name; a longer one is refused, never cut.
    [` ${"x".repeat(500)} `, null],
    ["x".repeat(501), LONG_NAME_ERROR],
    [" \t ", EMPTY_NAME_ERROR],
    ["a\u0000b", CONTROL_CHARACTER_ERROR],
    ["a\u009fb", CONTROL_CHARACTER_ERROR],
    ["a\u00a0b", null],
  ])("%j", (name, error) => {
    expect(typedNameError(name)).toBe(error);
  });
});

describe("addTaskToList", () => {
  const list = frozen([
    makeTask({ id: "a", name: "Write Report", date: D1 }),
    makeTask({ id: "b", name: "Straße", date: D1 }),
    makeTask({ id: "c", name: " padded ", date: D1 }),
  ]);

  it.each([
    ["  Plan  ", D1, true, undefined, "Plan"],
    ["\u00a0\u2003Plan\n\ufeff", D1, true, undefined, "Plan"],
    ["write report", D1, false, DUPLICATE_NAME_ERROR, undefined],
    ["  WRITE REPORT\t", D1, false, DUPLICATE_NAME_ERROR, undefined],
    ["STRAßE", D1, false, DUPLICATE_NAME_ERROR, undefined],
    // Stored names are lower-cased but not trimmed, so " padded " does not block "padded".
    ["padded", D1, true, undefined, "padded"],
    ["write report", D2, true, undefined, "write report"],
    ["", D1, false, undefined, undefined],
    [" \t\n\u00a0\ufeff ", D1, false, undefined, undefined],
    ["line\nbreak", D1, false, CONTROL_CHARACTER_ERROR, undefined],
    ["bell\u0007", D1, false, CONTROL_CHARACTER_ERROR, undefined],
    ["esc\u001b[31mred", D1, false, CONTROL_CHARACTER_ERROR, undefined],
    ["del\u007f", D1, false, CONTROL_CHARACTER_ERROR, undefined],
    ["next\u0085line", D1, false, CONTROL_CHARACTER_ERROR, undefined],
    ["tab\tinside", D1, false, CONTROL_CHARACTER_ERROR, undefined],
  ])("adding %j on %s", (name, date, success, error, stored) => {
    const { tasks, result } = addTaskToList(list, name, date, () => "new-id");
    expect(result).toEqual(error === undefined ? { success } : { success, error });
    if (!success) {
      expect(tasks).toBe(list);
      return;
    }
    expect(tasks.slice(0, -1)).toEqual(list);
    expect(tasks.at(-1)).toEqual(makeTask({ id: "new-id", name: stored, date }));
  });

  it("gives new tasks a lower-case version 4 UUID", () => {
    const first = addTaskToList([], "One", D1).tasks[0];
    const second = addTaskToList([], "One", D1).tasks[0];
    const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
    expect(first?.id).toMatch(uuid);
    expect(second?.id).toMatch(uuid);
    expect(first?.id).not.toBe(second?.id);
  });
});

describe("renameTaskInList", () => {
  const list = frozen([
    makeTask({ id: "a", name: "Alpha", date: D1 }),
    makeTask({ id: "b", name: "Beta", date: D1 }),
    makeTask({ id: "c", name: "Gamma", date: D2 }),
  ]);

  it.each([
    ["a", "  alpha  ", true, undefined, ["alpha", "Beta", "Gamma"]],
    ["a", "ALPHA", true, undefined, ["ALPHA", "Beta", "Gamma"]],
    ["a", "Gamma", true, undefined, ["Gamma", "Beta", "Gamma"]],
    ["a", " beta", false, DUPLICATE_NAME_ERROR, undefined],
    ["c", "alpha", true, undefined, ["Alpha", "Beta", "alpha"]],
    ["a", "   ", false, EMPTY_NAME_ERROR, undefined],
    ["missing", "", false, EMPTY_NAME_ERROR, undefined],
    ["missing", "Delta", false, undefined, undefined],
  ])("renaming %s to %j", (id, name, success, error, after) => {
    const { tasks, result } = renameTaskInList(list, id, name);
    expect(result).toEqual(error === undefined ? { success } : { success, error });
    if (after === undefined) expect(tasks).toBe(list);
    else expect(names(tasks)).toEqual(after);
  });

  it("changes only the name of the renamed task", () => {
    const { tasks } = renameTaskInList(list, "b", "Bravo");
    expect(tasks[0]).toBe(list[0]);
    expect(tasks[2]).toBe(list[2]);
    expect(tasks[1]).toEqual({ ...list[1], name: "Bravo" });
  });
});

describe("toggleRunningInList", () => {
  it("starting B while A runs ends A's run at exactly B's start", () => {
    const list = frozen([
      makeTask({ id: "a", isRunning: true, startedAt: T0, totalFocusTime: 5 }),
      makeTask({ id: "b", totalFocusTime: 100, date: D2 }),
      makeTask({ id: "c" }),
    ]);
    const now = T0 + 2500;
    const started = toggleRunningInList(list, "b", now);
    expect(started[0]).toEqual({
      ...list[0],
      isRunning: false,
      startedAt: null,
      totalFocusTime: 7,
      focusIntervals: [{ start: T0, end: now }],
    });
    expect(started[1]).toEqual({ ...list[1], isRunning: true, startedAt: now });
    expect(started[2]).toBe(list[2]);
    expect(started[0]?.focusIntervals[0]?.end).toBe(started[1]?.startedAt);

    const paused = toggleRunningInList(frozen(started), "b", now + 1000);
    expect(paused[0]).toBe(started[0]);
    expect(paused[2]).toBe(started[2]);
    expect(paused[1]).toMatchObject({ isRunning: false, startedAt: null, totalFocusTime: 101 });
  });

  it("stops every running task when loaded data had several", () => {
    const list = frozen([
      makeTask({ id: "a", isRunning: true, startedAt: T0 }),
      makeTask({ id: "b", isRunning: true, startedAt: T0 + 1000 }),
      makeTask({ id: "c" }),
    ]);
    const next = toggleRunningInList(list, "c", T0 + 3000);
    expect(next.filter((task) => task.isRunning).map((task) => task.id)).toEqual(["c"]);
    expect(next.map((task) => task.totalFocusTime)).toEqual([3, 2, 0]);
  });

  it.each([
    ["a completed task", [makeTask({ id: "a", completed: true })], "a"],
    ["a missing id", [makeTask({ id: "a", isRunning: true, startedAt: T0 })], "zzz"],
  ])("leaves the list unchanged for %s", (_label, list, id) => {
    expect(toggleRunningInList(frozen(list), id, T0 + 1000)).toBe(list);
  });
});

describe("toggleCompletedInList", () => {
  it("stops a running task before completing it, and un-completing leaves it stopped", () => {
    const list = frozen([
      makeTask({ id: "a", isRunning: true, startedAt: T0 }),
      makeTask({ id: "b" }),
    ]);
    const completed = toggleCompletedInList(list, "a", T0 + 4200);
    expect(completed[0]).toEqual({
      ...list[0],
      completed: true,
      isRunning: false,
      startedAt: null,
      totalFocusTime: 4,
      focusIntervals: [{ start: T0, end: T0 + 4200 }],
    });
    expect(completed[1]).toBe(list[1]);
    const reopened = toggleCompletedInList(frozen(completed), "a", T0 + 9000);
    expect(reopened[0]).toEqual({ ...completed[0], completed: false });
  });

  it("returns the list unchanged for a missing id", () => {
    const list = frozen([makeTask({ id: "a" })]);
    expect(toggleCompletedInList(list, "zzz", T0)).toBe(list);
  });
});

describe("what a click asks for", () => {
  const open = makeTask({ id: "a" });
  const running = makeTask({ id: "a", isRunning: true, startedAt: T0 });
  const done = makeTask({ id: "a", completed: true });
  const other = makeTask({ id: "b", isRunning: true, startedAt: T0 - 5000 });

  it.each<[string, Task[], (list: Task[]) => Task[]]>([
    ["start on a running task", [running], (l) => startTaskInList(l, "a", T0 + 1000)],
    ["start on a completed task", [done, other], (l) => startTaskInList(l, "a", T0 + 1000)],
    ["pause on a stopped task", [open, other], (l) => pauseTaskInList(l, "a", T0 + 1000)],
    ["complete on a completed task", [done], (l) => setCompletedInList(l, "a", true, T0)],
    ["reopen on an open task", [open], (l) => setCompletedInList(l, "a", false, T0)],
    ["any of them on a missing id", [open], (l) => startTaskInList(l, "zzz", T0)],
  ])("already made, changes nothing: %s", (_label, list, change) => {
    expect(change(frozen(list))).toBe(list);
  });

  it.each<[string, Task[], (list: Task[]) => Task[], Partial<Task>[]]>([
    [
      "start stops the other running task where it starts",
      [open, other],
      (l) => startTaskInList(l, "a", T0 + 1000),
      [
        { isRunning: true, startedAt: T0 + 1000 },
        {
          isRunning: false,
          totalFocusTime: 6,
          focusIntervals: [{ start: T0 - 5000, end: T0 + 1000 }],
        },
      ],
    ],
    [
      "complete stops the run first",
      [running],
      (l) => setCompletedInList(l, "a", true, T0 + 2000),
      [{ completed: true, isRunning: false, totalFocusTime: 2 }],
    ],
    [
      "reopen leaves the task stopped",
      [done],
      (l) => setCompletedInList(l, "a", false, T0),
      [{ completed: false, isRunning: false }],
    ],
  ])("%s, and a second time changes nothing", (_label, list, change, expected) => {
    const once = change(frozen(list));
    expect(once).toMatchObject(expected);
    expect(change(frozen(once))).toBe(once);
  });

  it("is decided on the list the user clicked on, not on the list it is applied to", () => {
    // Both windows showed "a" stopped and clicked Play; the other window's start is stored first.
    const startedElsewhere = frozen([{ ...open, isRunning: true, startedAt: T0 }]);
    expect(runningClick([open], "a", T0 + 500)(startedElsewhere)).toBe(startedElsewhere);
    const pausedElsewhere = frozen([stopTaskTimer(running, T0 + 500)]);
    expect(runningClick([running], "a", T0 + 900)(pausedElsewhere)).toBe(pausedElsewhere);
    const completedElsewhere = frozen([done]);
    expect(completedClick([open], "a", T0)(completedElsewhere)).toBe(completedElsewhere);
  });
});

describe("deleteTaskFromList", () => {
  it("discards a running task's run without recording it anywhere", () => {
    const list = frozen([
      makeTask({ id: "a", isRunning: true, startedAt: T0 }),
      makeTask({ id: "b", totalFocusTime: 9 }),
    ]);
    const next = deleteTaskFromList(list, "a");
    expect(next).toEqual([list[1]]);
    expect(next.some((task) => task.isRunning)).toBe(false);
    expect(deleteTaskFromList(list, "zzz")).toBe(list);
  });
});

describe("reorderPendingInList", () => {
  const list = frozen([
    makeTask({ id: "p1", date: D1 }),
    makeTask({ id: "x1", date: D2 }),
    makeTask({ id: "c1", date: D1, completed: true }),
    makeTask({ id: "p2", date: D1 }),
    makeTask({ id: "x2", date: D2, completed: true }),
    makeTask({ id: "c2", date: D1, completed: true }),
    makeTask({ id: "p3", date: D1 }),
    makeTask({ id: "x3", date: D2 }),
  ]);
  const byId = (id: string) => list.find((task) => task.id === id) as Task;
  const ids = (tasks: Task[]) => tasks.map((task) => task.id);
  const ofDate = (tasks: Task[], date: DateKey, completed: boolean) =>
    ids(tasks.filter((task) => task.date === date && task.completed === completed));

  it("moves the date's pending tasks, reordered, to the end and keeps every other list", () => {
    const next = reorderPendingInList(list, D1, ["p3", "p1", "p2"].map(byId));
    expect(ids(next)).toEqual(["x1", "c1", "x2", "c2", "x3", "p3", "p1", "p2"]);
    expect(ofDate(next, D1, true)).toEqual(ofDate(list, D1, true));
    expect(ofDate(next, D2, false)).toEqual(ofDate(list, D2, false));
    expect(ofDate(next, D2, true)).toEqual(ofDate(list, D2, true));
  });

  it("takes the current records, not stale copies, and never drops or revives a task", () => {
    const current = frozen([
      { ...byId("p1"), isRunning: true, startedAt: T0 },
      byId("p2"),
      makeTask({ id: "p4", date: D1 }),
    ]);
    const stale = [byId("p2"), byId("p3"), byId("p1")];
    const next = reorderPendingInList(current, D1, stale);
    expect(ids(next)).toEqual(["p2", "p1", "p4"]);
    expect(next[1]).toBe(current[0]);
  });
});

describe("clearTaskList", () => {
  it("gives the empty list", () => {
    expect(clearTaskList()).toEqual([]);
  });
});

// Random operation sequences from valid lists keep the list's invariants.

type Op =
  | { kind: "add"; name: string; date: DateKey }
  | { kind: "rename"; pick: number; name: string }
  | { kind: "run" | "complete" | "delete"; pick: number }
  | { kind: "reorder"; date: DateKey; keys: number[] }
  | { kind: "clear" };

const nameArb = fc.oneof(
  fc.constantFrom(
    "Plan",
    "plan",
    " PLAN ",
    "Straße",
    "STRASSE",
    "İstanbul",
    "i̇stanbul",
    "ΣΑΣ",
    "σας",
    "",
  ),
  fc.string({ unit: "grapheme", maxLength: 6 }),
);
const dateArb = fc.constantFrom(D1, D2);
const pickArb = fc.nat(20);
const opArb: fc.Arbitrary<Op> = fc.oneof(
  fc.record({ kind: fc.constant("add" as const), name: nameArb, date: dateArb }),
  fc.record({ kind: fc.constant("rename" as const), pick: pickArb, name: nameArb }),
  fc.record({
    kind: fc.constantFrom("run" as const, "complete" as const, "delete" as const),
    pick: pickArb,
  }),
  fc.record({
    kind: fc.constant("reorder" as const),
    date: dateArb,
    keys: fc.array(fc.double(), { maxLength: 20 }),
  }),
  fc.constant({ kind: "clear" as const }),
);
// Mostly forward, sometimes backward: a clock that jumps back must not break anything.
const stepArb = fc.integer({ min: -3000, max: 120_000 });

function idAt(list: Task[], pick: number): string {
  return list.length === 0 ? "missing" : (list[pick % list.length] as Task).id;
}

function apply(list: Task[], op: Op, now: number, newId: () => string): Task[] {
  switch (op.kind) {
    case "add":
      return addTaskToList(list, op.name, op.date, newId).tasks;
    case "rename":
      return renameTaskInList(list, idAt(list, op.pick), op.name).tasks;
    case "run":
      return toggleRunningInList(list, idAt(list, op.pick), now);
    case "complete":
      return toggleCompletedInList(list, idAt(list, op.pick), now);
    case "delete":
      return deleteTaskFromList(list, idAt(list, op.pick));
    case "reorder": {
      const pending = list.filter((task) => task.date === op.date && !task.completed);
      const order = pending
        .map((task, i) => ({ task, key: op.keys[i] ?? i }))
        .sort((a, b) => a.key - b.key)
        .map(({ task }) => task);
      return reorderPendingInList(list, op.date, order);
    }
    case "clear":
      return clearTaskList();
  }
}

function expectInvariants(list: Task[]): void {
  expect(list.filter((task) => task.isRunning).length).toBeLessThanOrEqual(1);
  for (const task of list) {
    if (task.completed) expect(task.isRunning).toBe(false);
    expect(task.startedAt === null).toBe(!task.isRunning);
    expect(Number.isInteger(task.totalFocusTime) && task.totalFocusTime >= 0).toBe(true);
    for (const { start, end } of task.focusIntervals) expect(end).toBeGreaterThan(start);
  }
  for (const date of new Set(list.map((task) => task.date))) {
    const lowered = list
      .filter((task) => task.date === date)
      .map((task) => task.name.toLowerCase());
    expect(new Set(lowered).size).toBe(lowered.length);
  }
}

/** Invariant 4: a total moves only when that task's run stops, and by that run's whole seconds. */
function expectTotalsMoveOnlyOnStop(before: Task[], after: Task[], now: number): void {
  const previous = new Map(before.map((task) => [task.id, task]));
  for (const task of after) {
    const old = previous.get(task.id);
    if (old === undefined) {
      expect(task.totalFocusTime).toBe(0);
      continue;
    }
    const stopped = old.isRunning && !task.isRunning;
    const gained = stopped ? getLiveElapsedSeconds(old, now) : 0;
    expect(task.totalFocusTime).toBe(old.totalFocusTime + gained);
    if (!stopped) expect(task.focusIntervals).toEqual(old.focusIntervals);
  }
}

describe("operation sequences", () => {
  it("keep the invariants and never change a record in place", () => {
    fc.assert(
      fc.property(fc.array(fc.tuple(opArb, stepArb), { maxLength: 40 }), (steps) => {
        let list: Task[] = [];
        let now = T0;
        let counter = 0;
        const newId = () => `id-${counter++}`;
        for (const [op, step] of steps) {
          now += step;
          const before = frozen(list);
          const snapshot = structuredClone(before);
          list = apply(before, op, now, newId);
          expect(before).toEqual(snapshot);
          expectInvariants(list);
          if (op.kind !== "clear") expectTotalsMoveOnlyOnStop(before, list, now);
          expect(new Set(list.map((task) => task.id)).size).toBe(list.length);
        }
      }),
      { numRuns: 300 },
    );
  });
});
