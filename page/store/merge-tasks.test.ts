import { describe, expect, it } from "vitest";
import fc from "fast-check";
import type { Task } from "./task";
import { mergeTasks, replaceTasks } from "./merge-tasks";
import { makeTask } from "./test-tasks";

const T0 = new Date(2026, 11, 14, 9, 0).getTime();
/** `minutes` after 09:00 on the test day. */
const m = (minutes: number) => T0 + minutes * 60_000;
const span = (from: number, to: number) => ({ start: m(from), end: m(to) });
const NOW = m(600);
const DAY = "2026-12-14";

const running = (id: string, from: number, changes: Partial<Task> = {}) =>
  makeTask({ id, isRunning: true, startedAt: m(from), ...changes });
/** A file's run stopped at `to`, as the import must record it. */
const stoppedAt = (task: Task, to: number): Task => ({
  ...task,
  isRunning: false,
  startedAt: null,
  totalFocusTime: task.totalFocusTime + Math.floor((m(to) - task.startedAt!) / 1000),
  focusIntervals: [...task.focusIntervals, { start: task.startedAt!, end: m(to) }],
});

const A = makeTask({ id: "a", focusIntervals: [span(0, 10)] });
const X = makeTask({ id: "x" });
const R = running("r", 100, { totalFocusTime: 600, focusIntervals: [span(0, 10)] });

interface Case {
  rule: string;
  current: Task[];
  file: Task[];
  exportedAt?: number | null;
  expected: Task[];
}

const mergeCases: Case[] = [
  {
    rule: "appends new ids after the list, in the file's order",
    current: [A],
    file: [makeTask({ id: "c" }), makeTask({ id: "b" })],
    expected: [A, makeTask({ id: "c" }), makeTask({ id: "b" })],
  },
  {
    rule: "keeps the file's copy, in the list's place, when its last interval ends later",
    current: [A, X],
    file: [{ ...A, focusIntervals: [span(0, 10), span(20, 30)] }],
    expected: [{ ...A, focusIntervals: [span(0, 10), span(20, 30)] }, X],
  },
  {
    rule: "keeps the current copy when the file's last interval ends earlier",
    current: [{ ...A, focusIntervals: [span(0, 30)] }],
    file: [A],
    expected: [{ ...A, focusIntervals: [span(0, 30)] }],
  },
  {
    rule: "keeps the current copy on a tie",
    current: [A],
    file: [{ ...A, completed: true, focusIntervals: [span(5, 10)] }],
    expected: [A],
  },
  {
    rule: "counts a run's start in the file as its latest moment",
    current: [A],
    file: [running("a", 20)],
    exportedAt: m(200),
    expected: [stoppedAt(running("a", 20), 200)],
  },
  {
    rule: "keeps a task running here over a later copy",
    current: [running("a", 0)],
    file: [{ ...A, focusIntervals: [span(30, 40)] }],
    expected: [running("a", 0)],
  },
  {
    rule: "keeps the newer of two copies of one new id in the file",
    current: [],
    file: [A, { ...A, focusIntervals: [span(0, 20)] }],
    expected: [{ ...A, focusIntervals: [span(0, 20)] }],
  },
  {
    rule: "ends a run from the file at its export time when nothing runs here",
    current: [X],
    file: [R],
    exportedAt: m(200),
    expected: [X, stoppedAt(R, 200)],
  },
  {
    rule: "ends a run in a backup written at 00:30 at 00:30, not at the restore at 19:00",
    current: [X],
    file: [running("r", -9 * 60)],
    exportedAt: m(-8 * 60 - 30),
    expected: [X, stoppedAt(running("r", -9 * 60), -8 * 60 - 30)],
  },
  {
    rule: "ends a run from the file at its export time when a task runs here",
    current: [running("x", 50)],
    file: [R],
    exportedAt: m(200),
    expected: [running("x", 50), stoppedAt(R, 200)],
  },
  {
    rule: "ends a bare list's run at the latest moment the list records",
    current: [running("x", 50)],
    file: [R, makeTask({ id: "s", focusIntervals: [span(120, 150)] })],
    exportedAt: null,
    expected: [
      running("x", 50),
      stoppedAt(R, 150),
      makeTask({ id: "s", focusIntervals: [span(120, 150)] }),
    ],
  },
  {
    rule: "ends a run at now when the export time is later than now",
    current: [running("x", 50)],
    file: [R],
    exportedAt: m(700),
    expected: [running("x", 50), stoppedAt(R, 600)],
  },
  {
    rule: "ends every run from the file, into an empty list too",
    current: [],
    file: [running("r1", 100), running("r2", 110)],
    exportedAt: m(200),
    expected: [stoppedAt(running("r1", 100), 200), stoppedAt(running("r2", 110), 200)],
  },
  {
    rule: "ends a completed task's run from the file",
    current: [],
    file: [running("c", 100, { completed: true })],
    exportedAt: m(200),
    expected: [stoppedAt(running("c", 100, { completed: true }), 200)],
  },
  {
    rule: "renames a new task whose name its date already has, ignoring case",
    current: [makeTask({ id: "a", name: "Report", date: DAY })],
    file: [
      makeTask({ id: "b", name: "report", date: DAY }),
      makeTask({ id: "c", name: "REPORT", date: DAY }),
      makeTask({ id: "d", name: "Report", date: "2026-12-15" }),
    ],
    expected: [
      makeTask({ id: "a", name: "Report", date: DAY }),
      makeTask({ id: "b", name: "report (imported)", date: DAY }),
      makeTask({ id: "c", name: "REPORT (imported 2)", date: DAY }),
      makeTask({ id: "d", name: "Report", date: "2026-12-15" }),
    ],
  },
  {
    rule: "keeps a renamed task within the add form's length",
    current: [makeTask({ id: "a", name: "x".repeat(500), date: DAY })],
    file: [
      makeTask({ id: "b", name: "X".repeat(500), date: DAY }),
      makeTask({ id: "c", name: "x".repeat(500), date: DAY }),
    ],
    expected: [
      makeTask({ id: "a", name: "x".repeat(500), date: DAY }),
      makeTask({ id: "b", name: `${"X".repeat(489)} (imported)`, date: DAY }),
      makeTask({ id: "c", name: `${"x".repeat(487)} (imported 2)`, date: DAY }),
    ],
  },
  {
    rule: "renames a newer copy only when another task of its date has its name",
    current: [
      makeTask({ id: "a", name: "Plan", date: DAY }),
      makeTask({ id: "b", name: "Draft", date: DAY }),
    ],
    file: [
      makeTask({ id: "a", name: "Plan", date: DAY, focusIntervals: [span(0, 5)] }),
      makeTask({ id: "b", name: "plan", date: DAY, focusIntervals: [span(0, 5)] }),
    ],
    expected: [
      makeTask({ id: "a", name: "Plan", date: DAY, focusIntervals: [span(0, 5)] }),
      makeTask({ id: "b", name: "plan (imported)", date: DAY, focusIntervals: [span(0, 5)] }),
    ],
  },
];

describe("mergeTasks", () => {
  it.each(mergeCases)("$rule", ({ current, file, exportedAt = null, expected }) => {
    expect(mergeTasks(current, { tasks: file, exportedAt }, NOW)).toEqual(expected);
  });
});

const replaceCases: Omit<Case, "current">[] = [
  {
    rule: "puts the file's list in place of the current one",
    file: [makeTask({ id: "c" }), A],
    expected: [makeTask({ id: "c" }), A],
  },
  {
    rule: "ends a run from the file at its export time",
    file: [R],
    exportedAt: m(200),
    expected: [stoppedAt(R, 200)],
  },
  {
    rule: "ends a run in a backup written at 00:30 at 00:30, not at the restore at 19:00",
    file: [running("r", -9 * 60)],
    exportedAt: m(-8 * 60 - 30),
    expected: [stoppedAt(running("r", -9 * 60), -8 * 60 - 30)],
  },
  {
    rule: "ends a bare list's run at the latest moment the list records, never after now",
    file: [R, makeTask({ id: "s", focusIntervals: [span(120, 900)] })],
    exportedAt: null,
    expected: [stoppedAt(R, 600), makeTask({ id: "s", focusIntervals: [span(120, 900)] })],
  },
  {
    rule: "keeps one copy of an id the file lists twice, the newer, in the first one's place",
    file: [A, X, { ...A, focusIntervals: [span(0, 20)] }],
    expected: [{ ...A, focusIntervals: [span(0, 20)] }, X],
  },
  {
    rule: "renames the later of two tasks of one date with the same name",
    file: [
      makeTask({ id: "a", name: "Plan", date: DAY }),
      makeTask({ id: "b", name: "plan", date: DAY }),
    ],
    expected: [
      makeTask({ id: "a", name: "Plan", date: DAY }),
      makeTask({ id: "b", name: "plan (imported)", date: DAY }),
    ],
  },
];

describe("replaceTasks", () => {
  it.each(replaceCases)("$rule", ({ file, exportedAt = null, expected }) => {
    expect(replaceTasks({ tasks: file, exportedAt }, NOW)).toEqual(expected);
  });
});

describe("merge and replace on any lists", () => {
  const anyTask = fc.record({
    id: fc.constantFrom("a", "b", "c", "d", "e"),
    name: fc.constantFrom("Plan", "plan", "Draft", "Plan (imported)"),
    date: fc.constantFrom(DAY, "2026-12-15"),
    completed: fc.boolean(),
    totalFocusTime: fc.nat(1000),
    isRunning: fc.boolean(),
    startedAt: fc.option(fc.integer({ min: 0, max: 700 }).map(m)),
    focusIntervals: fc.array(
      fc
        .tuple(fc.integer({ min: 0, max: 600 }), fc.nat(100))
        .map(([from, length]) => span(from, from + length)),
      { maxLength: 3 },
    ),
  });
  // A list the store could hold: unique ids, names unique per date, at most one running task.
  const storeList = fc.array(anyTask, { maxLength: 6 }).map((tasks) => {
    const seen = new Set<string>();
    let runs = false;
    return tasks.flatMap((task) => {
      const name = `${task.date}/${task.name.toLowerCase()}`;
      if (seen.has(task.id) || seen.has(name)) return [];
      seen.add(task.id).add(name);
      const isRunning = task.isRunning && !runs && !task.completed;
      runs ||= isRunning;
      return [{ ...task, isRunning }];
    });
  });
  const source = fc.record({
    tasks: fc.array(anyTask, { maxLength: 6 }),
    exportedAt: fc.option(fc.integer({ min: 0, max: 700 }).map(m)),
  });

  it("keeps every id once, no run from the file, this list's run and unique names per date", () => {
    fc.assert(
      fc.property(storeList, source, fc.boolean(), (current, imported, merge) => {
        const result = merge ? mergeTasks(current, imported, NOW) : replaceTasks(imported, NOW);
        const ids = (list: readonly Task[]) => [...new Set(list.map((task) => task.id))].sort();
        expect(ids(result)).toEqual(ids(merge ? [...current, ...imported.tasks] : imported.tasks));
        // The file may list an id twice; one record per id is kept all the same.
        expect(ids(result)).toHaveLength(result.length);
        const runner = current.find((task) => task.isRunning);
        expect(result.filter((task) => task.isRunning)).toEqual(merge && runner ? [runner] : []);
        const names = result.map((task) => `${task.date}/${task.name.toLowerCase()}`);
        expect(new Set(names).size).toBe(names.length);
      }),
    );
  });
});
