import { describe, expect, it } from "vitest";
import fc from "fast-check";
import type { Task } from "./task";
import { BACKUP_KEY, TASKS_KEY, parseStoredTasks, serializeTasks } from "./persistence";
import { createListSync, type ListSync } from "./list-sync";
import { addTaskToList, renameTaskInList, toggleRunningInList } from "./task-operations";
import { makeTask } from "./test-tasks";
import { MemoryStorage } from "./test-storage";

const NOW = new Date(2025, 5, 15, 10).getTime();
const DAY = "2025-06-15";

/** Two windows over one storage; storage events reach the other window only when delivered. */
function twoWindows(initial: Task[] | null) {
  const storage = new MemoryStorage();
  if (initial !== null) storage.setItem(TASKS_KEY, serializeTasks(initial));
  const open = () => {
    const sync = createListSync(storage, { now: NOW });
    sync.startCopyKept();
    return sync;
  };
  return { storage, open, stored: () => parseStoredTasks(storage.getItem(TASKS_KEY) ?? "[]") };
}

const add =
  (name: string, id = name) =>
  (list: Task[]) =>
    addTaskToList(list, name, DAY, () => id).tasks;
const rename = (id: string, name: string) => (list: Task[]) =>
  renameTaskInList(list, id, name).tasks;
const names = (tasks: Task[]) => tasks.map((task) => task.name).sort();

describe("two windows changing the list", () => {
  it.each<[string, (w: ReturnType<typeof twoWindows>) => ListSync[], string[]]>([
    [
      "adds made before either window hears of the other's",
      (w) => {
        const [main, popup] = [w.open(), w.open()];
        main.apply(add("One"));
        popup.apply(add("Two"));
        return [main, popup];
      },
      ["A", "One", "Two"],
    ],
    [
      "an add in one window and a rename in the other",
      (w) => {
        const [main, popup] = [w.open(), w.open()];
        main.apply(add("One"));
        popup.apply(rename("a", "Renamed"));
        return [main, popup];
      },
      ["One", "Renamed"],
    ],
    [
      "a window that starts after the other's click",
      (w) => {
        const main = w.open();
        main.apply((list) => toggleRunningInList(list, "a", NOW));
        const popup = w.open();
        return [main, popup];
      },
      ["A"],
    ],
    [
      "a storage event while a change is unsaved",
      (w) => {
        const [main, popup] = [w.open(), w.open()];
        w.storage.failWrites = () => true;
        main.apply(add("Unsaved"));
        w.storage.failWrites = () => false;
        popup.apply(add("Saved"));
        main.reload(); // the popup's write reaches the main window
        return [main, popup];
      },
      ["A", "Saved", "Unsaved"],
    ],
  ])("keeps every change: %s", (_label, scenario, expected) => {
    const w = twoWindows([makeTask({ id: "a", date: DAY })]);
    const windows = scenario(w);
    for (const window of windows) window.reload();
    expect(names(w.stored())).toEqual(expected);
    for (const window of windows) expect(window.read().tasks).toEqual(w.stored());
  });

  it("keeps the click of a window whose start-up ran first: start-up writes nothing clean", () => {
    const w = twoWindows([makeTask({ id: "a", date: DAY })]);
    const before = w.storage.getItem(TASKS_KEY);
    const popup = w.open();
    expect(w.storage.getItem(TASKS_KEY)).toBe(before);
    const main = w.open();
    main.apply((list) => toggleRunningInList(list, "a", NOW));
    popup.reload();
    expect(w.stored()[0]).toMatchObject({ isRunning: true, startedAt: NOW });
  });

  it("loses no accepted add or rename over random interleavings and deliveries", () => {
    const step = fc.record({
      window: fc.integer({ min: 0, max: 1 }),
      kind: fc.constantFrom("add", "rename", "deliver", "fail", "heal"),
    });
    fc.assert(
      fc.property(fc.array(step, { maxLength: 40 }), (steps) => {
        const w = twoWindows([]);
        const windows = [w.open(), w.open()];
        const added = new Set<string>();
        // Every name a task was given; with failed saves in between, an older rename kept
        // unsaved may be applied after a newer one, but one of them must stand.
        const renamed = new Map<string, Set<string>>();
        steps.forEach(({ window, kind }, n) => {
          const sync = windows[window]!;
          const visible = sync.read().tasks;
          if (kind === "add") {
            sync.apply(add(`Task ${n}`, `id-${n}`));
            added.add(`id-${n}`);
          } else if (kind === "rename" && visible.length > 0) {
            const { id, name } = visible[n % visible.length]!;
            sync.apply(rename(id, `Name ${n}`));
            renamed.set(id, (renamed.get(id) ?? new Set([name])).add(`Name ${n}`));
          } else if (kind === "deliver") sync.reload();
          else if (kind === "fail") w.storage.failWrites = () => true;
          else if (kind === "heal") w.storage.failWrites = () => false;
        });
        w.storage.failWrites = () => false;
        for (const sync of windows) sync.retry();
        const stored = new Map(w.stored().map((task) => [task.id, task.name]));
        for (const id of added) expect(stored.has(id)).toBe(true);
        for (const [id, names] of renamed) expect(names).toContain(stored.get(id));
      }),
      { numRuns: 300 },
    );
  });

  it("lets the later rename stand when every save succeeds", () => {
    const w = twoWindows([makeTask({ id: "a", date: DAY })]);
    const [main, popup] = [w.open(), w.open()];
    main.apply(rename("a", "First"));
    popup.apply(rename("a", "Second"));
    main.reload();
    expect(w.stored()[0]?.name).toBe("Second");
    expect(main.read().tasks[0]?.name).toBe("Second");
  });
});

describe("failed saves", () => {
  it.each([
    ["quota", "the task list has reached the storage limit"],
    ["unavailable", "the browser storage is not available (denied)"],
  ] as const)(
    "reports a %s failure, keeps the change shown and saves it on retry",
    (kind, reason) => {
      const w = twoWindows([]);
      const sync = w.open();
      w.storage.failWrites = () => true;
      if (kind === "unavailable") {
        w.storage.setItem = () => {
          throw new DOMException("denied", "SecurityError");
        };
      }
      sync.apply(add("Kept"));
      expect(sync.read().failure).toEqual({ kind, reason });
      expect(names(sync.read().tasks)).toEqual(["Kept"]);
      expect(w.stored()).toEqual([]);

      w.storage.failWrites = () => false;
      delete (w.storage as Partial<MemoryStorage>).setItem; // back to the class's own
      sync.retry();
      expect(sync.read().failure).toBeNull();
      expect(names(w.stored())).toEqual(["Kept"]);
    },
  );

  it("does not write when storage cannot be read, so nothing is written over unseen", () => {
    const w = twoWindows([makeTask({ id: "a" })]);
    const readable = w.storage.getItem.bind(w.storage);
    w.storage.getItem = () => {
      throw new DOMException("locked", "SecurityError");
    };
    const sync = w.open();
    sync.apply(add("New"));
    expect(sync.read().failure?.kind).toBe("unavailable");
    expect(w.storage.items.get(TASKS_KEY)).toBe(serializeTasks([makeTask({ id: "a" })]));
    w.storage.getItem = readable;
    sync.retry();
    expect(names(w.stored())).toEqual(["A", "New"]);
  });

  it("writes over text it cannot keep a copy of only once the host says its start copy holds it", () => {
    // A list repaired at start whose original is too big to copy aside within the quota.
    const bad = JSON.stringify([makeTask({ id: "a" }), { junk: "x".repeat(600) }]);
    const storage = new MemoryStorage();
    storage.setItem(TASKS_KEY, bad);
    storage.quotaChars = TASKS_KEY.length + bad.length + 100;
    const sync = createListSync(storage, { now: NOW });
    sync.apply(add("New"));
    expect(sync.read().failure?.kind).toBe("unkept");
    expect(storage.getItem(TASKS_KEY)).toBe(bad);
    expect(storage.getItem(BACKUP_KEY)).toBeNull();

    // The host's answer comes later; the refused save is made then.
    sync.startCopyKept();
    expect(sync.read().failure).toBeNull();
    expect(names(parseStoredTasks(storage.getItem(TASKS_KEY) ?? ""))).toEqual(["A", "New"]);
  });

  it("does not let a start copy stand for text another window wrote after the start", () => {
    const storage = new MemoryStorage();
    storage.setItem(TASKS_KEY, serializeTasks([makeTask({ id: "a" })]));
    const sync = createListSync(storage, { now: NOW });
    const later = JSON.stringify([{ junk: "y".repeat(600) }]);
    storage.setItem(TASKS_KEY, later);
    storage.quotaChars = TASKS_KEY.length + later.length + 100;
    sync.startCopyKept();
    sync.apply(add("New"));
    expect(sync.read().failure?.kind).toBe("unkept");
    expect(storage.getItem(TASKS_KEY)).toBe(later);
  });

  it("measures the storage used against the quota and learns a smaller quota from a refusal", () => {
    const w = twoWindows([]);
    const sync = w.open();
    sync.apply(add("x".repeat(1000)));
    const use = sync.read().use;
    expect(use?.usedChars).toBe(TASKS_KEY.length + (w.storage.getItem(TASKS_KEY)?.length ?? 0));

    w.storage.quotaChars = 3000;
    sync.apply(add("y".repeat(1000)));
    expect(sync.read().failure?.kind).toBe("quota");
    // The refused write's size is an upper bound of the real quota.
    const learned = sync.read().use?.quotaChars ?? Infinity;
    expect(learned).toBeGreaterThan(3000);
    expect(learned).toBeLessThan(4500);
  });
});

describe("start-up", () => {
  it("stores the samples only when the key is absent, and an empty list stays empty", () => {
    const first = twoWindows(null);
    expect(first.open().read().tasks).toHaveLength(4);
    expect(first.stored()).toHaveLength(4);
    const cleared = twoWindows([]);
    expect(cleared.open().read().tasks).toEqual([]);
  });
});
