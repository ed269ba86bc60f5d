import { describe, expect, it } from "vitest";
import fc from "fast-check";
import type { Task } from "./task";
import { buildTasksExport, suggestedExportName } from "./export-json";
import { IMPORT_MESSAGES, describeImport, readImport } from "./import-tasks";
import { serializeTasks } from "./persistence";
import { makeTask } from "./test-tasks";

const EXPORTED_AT = new Date(2026, 11, 14, 9, 30, 0).getTime();

const TASKS: Task[] = [
  makeTask({
    id: "a",
    name: 'Quote " and ✓',
    date: "2026-12-14",
    completed: true,
    totalFocusTime: 90,
    focusIntervals: [{ start: 1, end: 90_001 }],
  }),
  makeTask({ id: "b", name: "Run", date: "2026-12-14", isRunning: true, startedAt: 5 }),
  makeTask({ id: "c", name: "Other day", date: "2026-12-13" }),
];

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
    const result = readImport(buildTasksExport(TASKS, EXPORTED_AT));
    expect(result).toEqual({
      ok: true,
      tasks: TASKS,
      skipped: 0,
      days: 2,
      exportedAt: EXPORTED_AT,
    });
  });

  it("round-trips any list to the same stored text", () => {
    const task = fc.record({
      id: fc.string(),
      name: fc.string(),
      date: fc.string(),
      completed: fc.boolean(),
      totalFocusTime: fc.double({ noNaN: true, noDefaultInfinity: true }),
      isRunning: fc.boolean(),
      startedAt: fc.option(fc.integer()),
      focusIntervals: fc.array(
        fc.tuple(fc.integer(), fc.nat()).map(([start, length]) => ({ start, end: start + length })),
      ),
    });
    fc.assert(
      fc.property(
        fc.array(task, { minLength: 1 }),
        fc.integer({ min: 0, max: 4e12 }),
        (list, t) => {
          const result = readImport(buildTasksExport(list, t));
          expect(result.ok && serializeTasks(result.tasks)).toBe(serializeTasks(list));
          expect(result.ok && result.exportedAt).toBe(Math.floor(t / 1000) * 1000);
        },
      ),
    );
  });

  it("accepts a bare stored list, with a byte-order mark, counting what the loader drops", () => {
    const text = `\uFEFF[${serializeTasks(TASKS).slice(1, -1)},{"id":"x"},null]`;
    expect(readImport(text)).toEqual({
      ok: true,
      tasks: TASKS,
      skipped: 2,
      days: 2,
      exportedAt: null,
    });
  });

  it("reads an export whose time is missing or unreadable, without a time", () => {
    const text = `{"format":"norva-tasks","version":1,"exportedAt":"soon","tasks":${serializeTasks(TASKS)}}`;
    expect(readImport(text)).toMatchObject({ ok: true, exportedAt: null, tasks: TASKS });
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
  ])("refuses %s with the message shown to the user", (_label, text, message) => {
    expect(readImport(text)).toEqual({ ok: false, message });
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
