import { afterEach, beforeEach, describe, expect, it } from "vitest";
import fc from "fast-check";
import type { Task } from "./task";
import {
  BACKUP_KEY,
  TASKS_KEY,
  keepBackup,
  loadTasks,
  parseStoredTasks,
  sanitizeIntervals,
  sanitizeTask,
  saveTasks,
  serializeTasks,
} from "./persistence";
import { makeTask } from "./test-tasks";
import { MemoryStorage } from "./test-storage";

const STORED = {
  id: "a",
  name: "Alpha",
  date: "2025-06-01",
  completed: true,
  totalFocusTime: 42,
  isRunning: false,
  startedAt: null,
  focusIntervals: [{ start: 1, end: 2 }],
};

function isWellTyped(task: Task): boolean {
  return (
    Object.keys(task).join() ===
      "id,name,date,completed,totalFocusTime,isRunning,startedAt,focusIntervals" &&
    typeof task.id === "string" &&
    typeof task.name === "string" &&
    typeof task.date === "string" &&
    typeof task.completed === "boolean" &&
    typeof task.totalFocusTime === "number" &&
    typeof task.isRunning === "boolean" &&
    (task.startedAt === null || typeof task.startedAt === "number") &&
    Array.isArray(task.focusIntervals) &&
    task.focusIntervals.every(
      (interval) =>
        Object.keys(interval).join() === "start,end" &&
        typeof interval.start === "number" &&
        typeof interval.end === "number" &&
        interval.end >= interval.start,
    )
  );
}

describe("sanitizeTask", () => {
  it.each([
    ["null", null],
    ["a number", 5],
    ["a string", "task"],
    ["an array", [STORED]],
    ["no id", { ...STORED, id: undefined }],
    ["a numeric name", { ...STORED, name: 7 }],
    ["a null date", { ...STORED, date: null }],
  ])("rejects %s", (_label, value) => {
    expect(sanitizeTask(value)).toBeNull();
  });

  it.each([
    ["a clean record", STORED, STORED],
    ["text in completed", { ...STORED, completed: "true" }, { ...STORED, completed: false }],
    [
      "text in totalFocusTime",
      { ...STORED, totalFocusTime: "42" },
      { ...STORED, totalFocusTime: 0 },
    ],
    ["1 in isRunning", { ...STORED, isRunning: 1 }, { ...STORED, isRunning: false }],
    ["startedAt on a stopped task", { ...STORED, startedAt: 5 }, { ...STORED, startedAt: 5 }],
    ["text in startedAt", { ...STORED, startedAt: "5" }, STORED],
    [
      "extra keys and missing fields",
      { extra: 1, date: "x", name: "", id: "a" },
      {
        id: "a",
        name: "",
        date: "x",
        completed: false,
        totalFocusTime: 0,
        isRunning: false,
        startedAt: null,
        focusIntervals: [],
      },
    ],
    [
      "states the operations never make",
      { ...STORED, completed: true, isRunning: true, startedAt: null, totalFocusTime: -1.5 },
      { ...STORED, completed: true, isRunning: true, startedAt: null, totalFocusTime: -1.5 },
    ],
  ])("repairs only field types: %s", (_label, value, expected) => {
    const task = sanitizeTask(value);
    expect(task).toEqual(expected);
    expect(Object.keys(task ?? {})).toEqual(Object.keys(STORED));
  });
});

describe("sanitizeIntervals", () => {
  it.each([
    ["not an array", { start: 1, end: 2 }, []],
    [
      "mixed elements",
      [
        { start: 1, end: 2, note: "x" },
        null,
        3,
        { start: 5, end: 4 },
        { start: 6, end: 6 },
        { start: "1", end: 2 },
        { end: 9 },
      ],
      [
        { start: 1, end: 2 },
        { start: 6, end: 6 },
      ],
    ],
  ])("%s", (_label, value, expected) => {
    expect(sanitizeIntervals(value)).toEqual(expected);
  });
});

describe("parseStoredTasks", () => {
  it.each([
    ["not JSON", "{oops", []],
    ["a JSON object", JSON.stringify({ tasks: [STORED] }), []],
    ["a JSON number", "42", []],
    ["JSON null", "null", []],
    ["the empty array", "[]", []],
    [
      "an array with bad elements between good ones",
      JSON.stringify([
        STORED,
        { name: "no id" },
        { ...STORED, id: "b", name: 3 },
        { ...STORED, id: "c" },
      ]),
      [STORED, { ...STORED, id: "c" }],
    ],
    [
      "numbers beyond the double range, which would not survive a save",
      JSON.stringify([STORED])
        .replace('"totalFocusTime":42', '"totalFocusTime":1e999')
        .replace('"startedAt":null', '"startedAt":-1e999')
        .replace('"end":2', '"end":1e999'),
      [{ ...STORED, totalFocusTime: 0, startedAt: null, focusIntervals: [] }],
    ],
  ])("%s", (_label, text, expected) => {
    expect(parseStoredTasks(text)).toEqual(expected);
  });
});

describe("serializeTasks", () => {
  it("writes compact JSON with the fixed key order", () => {
    const shuffled = {
      focusIntervals: [{ end: 2, start: 1 }],
      startedAt: null,
      isRunning: false,
      totalFocusTime: 42,
      completed: true,
      date: "2025-06-01",
      name: "Alpha",
      id: "a",
    };
    expect(serializeTasks([shuffled])).toBe(
      '[{"id":"a","name":"Alpha","date":"2025-06-01","completed":true,"totalFocusTime":42,' +
        '"isRunning":false,"startedAt":null,"focusIntervals":[{"start":1,"end":2}]}]',
    );
  });
});

describe("loadTasks and saveTasks", () => {
  let storage: MemoryStorage;
  beforeEach(() => {
    storage = new MemoryStorage();
  });

  it("stores and returns the sample tasks on the first run, and nothing is backed up", () => {
    const tasks = loadTasks(storage);
    expect(tasks.map((task) => task.id)).toEqual([
      "sample-today-1",
      "sample-today-2",
      "sample-today-3",
      "sample-yesterday-1",
    ]);
    expect(storage.getItem(TASKS_KEY)).toBe(serializeTasks(tasks));
    expect(storage.getItem(BACKUP_KEY)).toBeNull();
  });

  it('keeps "[]" empty instead of bringing the samples back', () => {
    saveTasks([], storage);
    expect(storage.getItem(TASKS_KEY)).toBe("[]");
    expect(loadTasks(storage)).toEqual([]);
  });

  it("loads the empty list when storage cannot be read", () => {
    const broken = new MemoryStorage();
    broken.getItem = () => {
      throw new DOMException("denied", "SecurityError");
    };
    expect(loadTasks(broken)).toEqual([]);
    expect(loadTasks(null)).toEqual([]);
    expect(() => saveTasks([makeTask({ id: "a" })], broken)).not.toThrow();
  });

  it("ignores a failed write and keeps the stored text", () => {
    storage.setItem(TASKS_KEY, "[]");
    storage.failWrites = () => true;
    expect(() => saveTasks([makeTask({ id: "a" })], storage)).not.toThrow();
    expect(storage.getItem(TASKS_KEY)).toBe("[]");
  });

  it("uses the page's local storage by default", () => {
    localStorage.clear();
    saveTasks([makeTask({ id: "a" })]);
    expect(loadTasks()).toEqual([makeTask({ id: "a" })]);
    localStorage.clear();
  });
});

describe("backups of stored text that did not load whole", () => {
  let storage: MemoryStorage;
  beforeEach(() => {
    storage = new MemoryStorage();
  });
  afterEach(() => {
    storage.clear();
  });

  /** Start-up: load what is stored, then write the loaded list back. */
  const startUp = () => saveTasks(loadTasks(storage), storage);
  const backups = () => [...storage.items.entries()].filter(([key]) => key.startsWith(BACKUP_KEY));

  it.each([
    ["not JSON", "{broken"],
    ["not an array", '{"id":"a"}'],
    ["a rejected task", JSON.stringify([STORED, { name: "no id" }])],
    [
      "a rejected interval",
      JSON.stringify([{ ...STORED, focusIntervals: [{ start: 2, end: 1 }] }]),
    ],
    ["a retyped field", JSON.stringify([{ ...STORED, completed: "yes" }])],
    ["an extra key", JSON.stringify([{ ...STORED, colour: "red" }])],
  ])("keeps text with %s before writing over it", (_label, text) => {
    storage.setItem(TASKS_KEY, text);
    startUp();
    expect(backups()).toEqual([[BACKUP_KEY, text]]);
    expect(storage.getItem(TASKS_KEY)).toBe(serializeTasks(parseStoredTasks(text)));
  });

  it("makes no copy of text that loads whole", () => {
    storage.setItem(TASKS_KEY, serializeTasks([makeTask({ id: "a" })]));
    startUp();
    saveTasks([], storage);
    expect(backups()).toEqual([]);
  });

  it("never overwrites an earlier copy that differs, and keeps the same text once", () => {
    for (const text of ["first", "second", "first", "third", "second"]) {
      storage.setItem(TASKS_KEY, text);
      startUp();
    }
    expect(backups()).toEqual([
      [BACKUP_KEY, "first"],
      [`${BACKUP_KEY}-2`, "second"],
      [`${BACKUP_KEY}-3`, "third"],
    ]);
  });

  it("leaves the stored text alone when no copy can be kept", () => {
    storage.setItem(TASKS_KEY, "{broken");
    storage.failWrites = (key) => key.startsWith(BACKUP_KEY);
    startUp();
    expect(storage.getItem(TASKS_KEY)).toBe("{broken");
    storage.failWrites = () => false;
    saveTasks([makeTask({ id: "a" })], storage);
    expect(storage.getItem(BACKUP_KEY)).toBe("{broken");
    expect(storage.getItem(TASKS_KEY)).toBe(serializeTasks([makeTask({ id: "a" })]));
  });

  it("keepBackup reports failure instead of throwing", () => {
    storage.failWrites = () => true;
    expect(keepBackup("text", storage)).toBe(false);
  });
});

describe("arbitrary stored text", () => {
  const fieldValue = fc.oneof(
    fc.jsonValue({ maxDepth: 1 }),
    fc.string(),
    fc.double(),
    fc.boolean(),
  );
  const intervalLike = fc.record(
    { start: fc.oneof(fc.integer(), fieldValue), end: fc.oneof(fc.integer(), fieldValue) },
    { requiredKeys: [] },
  );
  const taskLike = fc.record(
    {
      id: fc.oneof(fc.string(), fieldValue),
      name: fc.oneof(fc.string(), fieldValue),
      date: fc.oneof(fc.constant("2025-06-01"), fieldValue),
      completed: fieldValue,
      totalFocusTime: fc.oneof(fc.integer(), fieldValue),
      isRunning: fieldValue,
      startedAt: fc.oneof(fc.integer(), fc.constant(null), fieldValue),
      focusIntervals: fc.oneof(fc.array(fc.oneof(intervalLike, fieldValue)), fieldValue),
      extra: fieldValue,
    },
    { requiredKeys: [] },
  );
  const storedText = fc.oneof(
    fc.string(),
    fc.json(),
    fc.array(fc.oneof(taskLike, fc.jsonValue())).map((value) => JSON.stringify(value)),
  );

  it("loads without throwing, only well-typed tasks, and is never lost on write-back", () => {
    fc.assert(
      fc.property(storedText, (text) => {
        const storage = new MemoryStorage();
        storage.setItem(TASKS_KEY, text);
        const tasks = loadTasks(storage);
        expect(tasks.every(isWellTyped)).toBe(true);
        saveTasks(tasks, storage);
        const written = storage.getItem(TASKS_KEY);
        expect(written).toBe(serializeTasks(tasks));
        if (written !== text) expect(storage.getItem(BACKUP_KEY)).toBe(text);
        // What was written reads back as the same list: a second start changes nothing.
        expect(loadTasks(storage)).toEqual(tasks);
      }),
      { numRuns: 500 },
    );
  });

  it("sanitizeTask never throws on any value", () => {
    fc.assert(
      fc.property(fc.oneof(taskLike, fc.anything()), (value) => {
        const task = sanitizeTask(value);
        expect(task === null || isWellTyped(task)).toBe(true);
      }),
    );
  });
});
