import { describe, expect, it } from "vitest";
import fc from "fast-check";
import type { Task } from "./task";
import { buildTasksExport, suggestedExportName } from "./export-json";
import {
  EARLIEST_RUN_MS,
  IMPORT_MESSAGES,
  describeImport,
  describeRepairs,
  readImport,
  type ImportRepairs,
} from "./import-tasks";
import { serializeTasks } from "./persistence";
import { makeTask } from "./test-tasks";
import { toDateKey } from "./time";

const EXPORTED_AT = new Date(2026, 11, 14, 9, 30, 0).getTime();
/** The moment of the import: later the same day. */
const NOW = new Date(2026, 11, 14, 12, 0, 0).getTime();
const at = (hours: number, minutes = 0) => new Date(2026, 11, 14, hours, minutes).getTime();

const TASKS: Task[] = [
  makeTask({
    id: "a",
    name: 'Quote " and ✓',
    date: "2026-12-14",
    completed: true,
    totalFocusTime: 90,
    focusIntervals: [{ start: at(8), end: at(8) + 90_001 }],
  }),
  makeTask({ id: "b", name: "Run", date: "2026-12-14", isRunning: true, startedAt: at(9) }),
  makeTask({ id: "c", name: "Other day", date: "2026-12-13" }),
];

const NO_REPAIRS: ImportRepairs = {
  noName: 0,
  badDate: 0,
  namesShortened: 0,
  runsLeftOut: 0,
  runsCut: 0,
  totalsRecounted: 0,
  timersStopped: 0,
};

describe("buildTasksExport", () => {
  it("wraps the stored text with the format, version and local export time", () => {
    expect(buildTasksExport(TASKS, EXPORTED_AT)).toBe(
      `{"format":"norva-tasks","version":1,"exportedAt":"2026-12-14T09:30:00-05:00","tasks":${serializeTasks(TASKS)}}`,
    );
  });

  it("exports stored text as the loader reads it: clean text verbatim, unreadable entries left out", () => {
    const stored = serializeTasks(TASKS);
    expect(buildTasksExport(stored, EXPORTED_AT)).toBe(buildTasksExport(TASKS, EXPORTED_AT));
    const withJunk = `[${stored.slice(1, -1)},{"id":7}]`;
    expect(buildTasksExport(withJunk, EXPORTED_AT)).toBe(buildTasksExport(TASKS, EXPORTED_AT));
  });
});

describe("suggestedExportName", () => {
  it.each([
    ["tasks", "norva-tasks-2026-12-14.json"],
    ["time-log", "norva-time-log-2026-12-14.csv"],
  ] as const)("names a %s export by the local day, even late in the evening", (kind, name) => {
    // 23:30 in New York is already the next day in UTC.
    expect(suggestedExportName(kind, new Date(2026, 11, 14, 23, 30).getTime())).toBe(name);
  });
});

describe("readImport", () => {
  it("reads back an export as the same list, with its export time", () => {
    const result = readImport(buildTasksExport(TASKS, EXPORTED_AT), NOW);
    expect(result).toEqual({
      ok: true,
      tasks: TASKS,
      skipped: 0,
      repairs: NO_REPAIRS,
      days: 2,
      exportedAt: EXPORTED_AT,
    });
  });

  // A list the store could have made: trimmed names within the form's limit, real dates, runs
  // between 2000 and now, totals counted from the runs, a running timer with a valid start.
  const span = fc
    .tuple(fc.integer({ min: EARLIEST_RUN_MS, max: NOW }), fc.nat(4 * 3600_000))
    .map(([start, length]) => ({ start, end: Math.min(NOW, start + length) }));
  const typedTask = fc
    .record({
      id: fc.string(),
      name: fc
        .string({ minLength: 1, maxLength: 500 })
        .map((name) => name.trim())
        .filter((name) => name !== ""),
      date: fc
        .date({ min: new Date(1990, 0, 1), max: new Date(2100, 0, 1), noInvalidDate: true })
        .map(toDateKey),
      completed: fc.boolean(),
      isRunning: fc.boolean(),
      startedAt: fc.integer({ min: EARLIEST_RUN_MS, max: NOW }),
      focusIntervals: fc.array(span, { maxLength: 4 }),
    })
    .map((task): Task => ({
      ...task,
      totalFocusTime: task.focusIntervals.reduce(
        (sum, { start, end }) => sum + Math.floor((end - start) / 1000),
        0,
      ),
      startedAt: task.isRunning ? task.startedAt : null,
    }));

  it("round-trips any list the store could make to the same stored text, repairing nothing", () => {
    fc.assert(
      fc.property(
        fc.array(typedTask, { minLength: 1 }),
        fc.integer({ min: 0, max: 4e12 }),
        (list, t) => {
          const result = readImport(buildTasksExport(list, t), NOW);
          expect(result.ok && serializeTasks(result.tasks)).toBe(serializeTasks(list));
          expect(result.ok && result.exportedAt).toBe(Math.floor(t / 1000) * 1000);
          expect(result.ok && result.repairs).toEqual(NO_REPAIRS);
        },
      ),
    );
  });

  it("accepts a bare stored list, with a byte-order mark, counting what the loader drops", () => {
    const text = `\uFEFF[${serializeTasks(TASKS).slice(1, -1)},{"id":"x"},null]`;
    expect(readImport(text, NOW)).toEqual({
      ok: true,
      tasks: TASKS,
      skipped: 2,
      repairs: NO_REPAIRS,
      days: 2,
      exportedAt: null,
    });
  });

  it("reads an export whose time is missing or unreadable, without a time", () => {
    const text = `{"format":"norva-tasks","version":1,"exportedAt":"soon","tasks":${serializeTasks(TASKS)}}`;
    expect(readImport(text, NOW)).toMatchObject({ ok: true, exportedAt: null, tasks: TASKS });
  });

  it.each([
    ["an empty file", "", IMPORT_MESSAGES.empty],
    ["white space and a byte-order mark only", "\uFEFF \n ", IMPORT_MESSAGES.empty],
    ["text that is not JSON", "date,task,start\r\n", IMPORT_MESSAGES.notJson],
    ["cut-off JSON", '{"format":"norva-tasks","version":1,"tasks":[{"id"', IMPORT_MESSAGES.notJson],
    ["a JSON number", "42", IMPORT_MESSAGES.notNorva],
    ["JSON null", "null", IMPORT_MESSAGES.notNorva],
    [
      "an object of another format",
      '{"format":"other","version":1,"tasks":[]}',
      IMPORT_MESSAGES.notNorva,
    ],
    ["an object with no format", `{"tasks":${serializeTasks(TASKS)}}`, IMPORT_MESSAGES.notNorva],
    [
      "a newer version",
      `{"format":"norva-tasks","version":2,"tasks":${serializeTasks(TASKS)}}`,
      IMPORT_MESSAGES.newerVersion,
    ],
    [
      "a version given as text",
      `{"format":"norva-tasks","version":"1","tasks":${serializeTasks(TASKS)}}`,
      IMPORT_MESSAGES.notNorva,
    ],
    [
      "an export without its list",
      '{"format":"norva-tasks","version":1}',
      IMPORT_MESSAGES.noTaskList,
    ],
    ["an empty list", "[]", IMPORT_MESSAGES.noTasks],
    ["an export of an empty list", buildTasksExport([], EXPORTED_AT), IMPORT_MESSAGES.noTasks],
    ["one unreadable entry", '[{"id":1}]', "The one entry in this file could not be read."],
    ["only unreadable entries", '[1,"a",{}]', "None of the 3 entries in this file could be read."],
    [
      "one task with a blank name",
      '[{"id":"a","name":" \\t ","date":"2026-12-14"}]',
      "The one entry in this file is not a task with a name and a real date.",
    ],
    [
      "tasks without a real date or a name, and an unreadable entry",
      '[{"id":"a","name":"A","date":"2026-02-30"},{"id":"b","name":"","date":"2026-12-14"},7]',
      "None of the 3 entries in this file is a task with a name and a real date.",
    ],
  ])("refuses %s with the message shown to the user", (_label, text, message) => {
    expect(readImport(text, NOW)).toEqual({ ok: false, message });
  });
});

describe("readImport puts every task through the rules typed input meets", () => {
  const read = (entries: unknown[]) => {
    const result = readImport(JSON.stringify(entries), NOW);
    if (!result.ok) throw new Error(result.message);
    return result;
  };
  const entry = (changes: Record<string, unknown>) => ({
    id: "a",
    name: "Plan",
    date: "2026-12-14",
    completed: false,
    totalFocusTime: 0,
    isRunning: false,
    startedAt: null,
    focusIntervals: [],
    ...changes,
  });
  const keep = entry({ id: "keep" });
  const LONG = "x".repeat(10_000_000);
  const run = (from: number, to: number) => ({ start: from, end: to });
  const Y1969 = new Date(1969, 6, 20).getTime();

  interface Case {
    rule: string;
    given: Record<string, unknown>;
    /** The task as imported, or null when it is left out. */
    expected: Partial<Task> | null;
    repairs: Partial<ImportRepairs>;
  }
  const cases: Case[] = [
    {
      rule: "trims a name as adding does",
      given: { name: "  Plan \n" },
      expected: { name: "Plan" },
      repairs: {},
    },
    {
      rule: "cuts a huge name to the add form's limit",
      given: { name: `  ${LONG}` },
      expected: { name: "x".repeat(500) },
      repairs: { namesShortened: 1 },
    },
    {
      rule: "cuts a name before a surrogate pair it would split, and trims the cut",
      given: { name: `${"a".repeat(497)} b😀😀` },
      expected: { name: `${"a".repeat(497)} b` },
      repairs: { namesShortened: 1 },
    },
    {
      rule: "leaves out a task whose name is only white space",
      given: { name: "\u3000 \t" },
      expected: null,
      repairs: { noName: 1 },
    },
    ...["2026-02-30", "2026-12-1", "14/12/2026", "", "2026-13-01"].map((date): Case => ({
      rule: `leaves out a task dated "${date}"`,
      given: { date },
      expected: null,
      repairs: { badDate: 1 },
    })),
    {
      rule: "recounts a negative total from the runs",
      given: { totalFocusTime: -3600, focusIntervals: [run(at(9), at(9, 10))] },
      expected: { totalFocusTime: 600 },
      repairs: { totalsRecounted: 1 },
    },
    {
      rule: "recounts a total far beyond the runs",
      given: { totalFocusTime: 1e15, focusIntervals: [] },
      expected: { totalFocusTime: 0 },
      repairs: { totalsRecounted: 1 },
    },
    {
      rule: "recounts a total that is not whole seconds",
      given: { totalFocusTime: 600.5, focusIntervals: [run(at(9), at(9, 10))] },
      expected: { totalFocusTime: 600 },
      repairs: { totalsRecounted: 1 },
    },
    {
      rule: "keeps a total within a second per run of the runs' length",
      given: {
        totalFocusTime: 2,
        focusIntervals: [run(at(9), at(9) + 1999), run(at(10), at(10) + 1999)],
      },
      expected: { totalFocusTime: 2 },
      repairs: {},
    },
    {
      rule: "leaves out runs in 1969 and recounts the total without them",
      given: {
        totalFocusTime: 3600 + 600 + 600,
        focusIntervals: [run(Y1969, Y1969 + 3600_000), run(-600_000, 0), run(at(9), at(9, 10))],
      },
      expected: { totalFocusTime: 600, focusIntervals: [run(at(9), at(9, 10))] },
      repairs: { runsLeftOut: 2, totalsRecounted: 1 },
    },
    {
      rule: "leaves out a run that starts after the import",
      given: { totalFocusTime: 60, focusIntervals: [run(at(13), at(13, 1))] },
      expected: { totalFocusTime: 0, focusIntervals: [] },
      repairs: { runsLeftOut: 1, totalsRecounted: 1 },
    },
    {
      rule: "cuts a run that ends after the import at the import",
      given: { totalFocusTime: 7200, focusIntervals: [run(at(11), at(13))] },
      expected: { totalFocusTime: 3600, focusIntervals: [run(at(11), NOW)] },
      repairs: { runsCut: 1, totalsRecounted: 1 },
    },
    {
      rule: "leaves out a run from before 2000 that ends today, rather than stretch it",
      given: { totalFocusTime: 0, focusIntervals: [run(EARLIEST_RUN_MS - 1, at(9))] },
      expected: { focusIntervals: [] },
      repairs: { runsLeftOut: 1 },
    },
    ...[
      ["a start that is not a number", "NaN"],
      ["no start", null],
      ["a start in 1969", Y1969],
      ["a start after the import", at(13)],
      ["a start just before 2000", EARLIEST_RUN_MS - 1],
    ].map(([label, startedAt]): Case => ({
      rule: `stops a timer with ${label as string}`,
      given: { isRunning: true, startedAt },
      expected: { isRunning: false, startedAt: null, totalFocusTime: 0, focusIntervals: [] },
      repairs: { timersStopped: 1 },
    })),
    {
      rule: "keeps a timer that started between 2000 and the import",
      given: { isRunning: true, startedAt: at(11) },
      expected: { isRunning: true, startedAt: at(11) },
      repairs: {},
    },
    {
      rule: "drops the start a stopped task kept",
      given: { isRunning: false, startedAt: at(11) },
      expected: { isRunning: false, startedAt: null },
      repairs: {},
    },
  ];

  it.each(cases)("$rule", ({ given, expected, repairs }) => {
    const result = read([keep, entry(given)]);
    expect(result.tasks[0]).toEqual(keep);
    expect(result.tasks[1]).toEqual(
      expected === null ? undefined : { ...entry(given), ...expected },
    );
    expect(result.repairs).toEqual({ ...NO_REPAIRS, ...repairs });
    expect(result.days).toBe(1);
  });

  it("counts the repairs of several tasks together, and days only of the tasks kept", () => {
    const result = read([
      entry({ id: "a", name: "A".repeat(600) }),
      entry({ id: "b", name: "B".repeat(600), date: "2026-12-13" }),
      entry({ id: "c", date: "2026-12-32" }),
      entry({ id: "d", name: "", date: "2026-12-12" }),
      entry({ id: "e", isRunning: true, startedAt: "NaN" }),
    ]);
    expect(result.tasks.map((task) => task.id)).toEqual(["a", "b", "e"]);
    expect(result.repairs).toEqual({
      ...NO_REPAIRS,
      namesShortened: 2,
      badDate: 1,
      noName: 1,
      timersStopped: 1,
    });
    expect(result.days).toBe(2);
  });

  it("gives tasks that meet the rules, whatever the file holds", () => {
    const anyNumber = fc.oneof(
      fc.double(),
      fc.integer({ min: EARLIEST_RUN_MS - 1e10, max: NOW + 1e10 }),
      fc.constantFrom(null, "NaN", EARLIEST_RUN_MS, NOW),
    );
    const anyEntry = fc.record({
      id: fc.string(),
      name: fc.oneof(
        fc.string(),
        fc.string().map((name) => ` ${name.repeat(60)} `),
      ),
      date: fc.oneof(
        fc.string(),
        fc.date({ noInvalidDate: true }).map(toDateKey),
        fc.constantFrom("2026-02-29", "2024-02-29"),
      ),
      completed: fc.boolean(),
      totalFocusTime: anyNumber,
      isRunning: fc.boolean(),
      startedAt: anyNumber,
      focusIntervals: fc.array(fc.record({ start: anyNumber, end: anyNumber }), {
        maxLength: 4,
      }),
    });
    fc.assert(
      fc.property(fc.array(anyEntry, { minLength: 1, maxLength: 8 }), (entries) => {
        const result = readImport(JSON.stringify(entries), NOW);
        if (!result.ok) return;
        for (const task of result.tasks) {
          expect(task.name).toBe(task.name.trim());
          expect(task.name.length).toBeGreaterThan(0);
          expect(task.name.length).toBeLessThanOrEqual(500);
          expect(toDateKey(new Date(`${task.date}T12:00`))).toBe(task.date);
          for (const { start, end } of task.focusIntervals) {
            expect(EARLIEST_RUN_MS <= start && start <= end && end <= NOW).toBe(true);
          }
          const counted = task.focusIntervals.reduce(
            (sum, { start, end }) => sum + (end - start) / 1000,
            0,
          );
          expect(Number.isInteger(task.totalFocusTime)).toBe(true);
          expect(Math.abs(task.totalFocusTime - counted)).toBeLessThanOrEqual(
            task.focusIntervals.length,
          );
          if (task.isRunning) {
            expect(task.startedAt).toBeGreaterThanOrEqual(EARLIEST_RUN_MS);
            expect(task.startedAt).toBeLessThanOrEqual(NOW);
          } else {
            expect(task.startedAt).toBeNull();
          }
        }
        const left = Object.values(result.repairs);
        expect(left.every((n) => Number.isInteger(n) && n >= 0)).toBe(true);
        expect(
          result.tasks.length + result.skipped + result.repairs.noName + result.repairs.badDate,
        ).toBe(entries.length);
      }),
    );
  });
});

describe("describeRepairs", () => {
  it("says nothing when nothing was repaired", () => {
    expect(describeRepairs(NO_REPAIRS)).toEqual([]);
  });

  it("says each kind of repair once, in the singular or the plural", () => {
    expect(
      describeRepairs({
        noName: 1,
        badDate: 2,
        namesShortened: 3,
        runsLeftOut: 1,
        runsCut: 2,
        totalsRecounted: 1,
        timersStopped: 1,
      }),
    ).toEqual([
      "2 tasks with no valid date were left out.",
      "1 task with no name was left out.",
      "3 names were shortened to 500 characters.",
      "1 timer run dated before 2000 or in the future was left out.",
      "2 timer runs ending in the future were cut at now.",
      "1 task's total time was counted again from its timer runs.",
      "1 running timer with no valid start time was stopped.",
    ]);
    expect(
      describeRepairs({
        ...NO_REPAIRS,
        noName: 2,
        badDate: 1,
        namesShortened: 1,
        runsLeftOut: 4,
        runsCut: 1,
        totalsRecounted: 2,
        timersStopped: 3,
      }),
    ).toEqual([
      "1 task with no valid date was left out.",
      "2 tasks with no name were left out.",
      "1 name was shortened to 500 characters.",
      "4 timer runs dated before 2000 or in the future were left out.",
      "1 timer run ending in the future was cut at now.",
      "2 tasks' total times were counted again from their timer runs.",
      "3 running timers with no valid start time were stopped.",
    ]);
  });
});

describe("describeImport", () => {
  const found = (tasks: number, days: number, skipped: number) =>
    describeImport({ tasks: Array<Task>(tasks).fill(TASKS[0]!), days, skipped });

  it.each([
    [128, 34, 3, "128 tasks over 34 days; 3 entries could not be read and were skipped"],
    [1, 1, 0, "1 task over 1 day"],
    [2, 1, 1, "2 tasks over 1 day; 1 entry could not be read and was skipped"],
    [5, 2, 0, "5 tasks over 2 days"],
  ])("%i tasks over %i days with %i skipped", (tasks, days, skipped, text) => {
    expect(found(tasks, days, skipped)).toBe(text);
  });
});
