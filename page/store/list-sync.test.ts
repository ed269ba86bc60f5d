import { describe, expect, it } from "vitest";
import fc from "fast-check";
import type { Task } from "./task";
import { BACKUP_KEY, TASKS_KEY, parseStoredTasks, serializeTasks } from "./persistence";
import { createListSync, type ListSync } from "./list-sync";
import {
  addTaskToList,
  completedClick,
  renameTaskInList,
  runningClick,
  toggleRunningInList,
} from "./task-operations";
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

  const running = makeTask({ id: "a", date: DAY, isRunning: true, startedAt: NOW - 60_000 });
  const done = makeTask({ id: "a", date: DAY, completed: true });
  it.each<[string, Task, typeof runningClick, Partial<Task>]>([
    [
      "Play",
      makeTask({ id: "a", date: DAY }),
      runningClick,
      { isRunning: true, startedAt: NOW + 500 },
    ],
    ["Pause", running, runningClick, { isRunning: false, totalFocusTime: 60 }],
    ["Complete", makeTask({ id: "a", date: DAY }), completedClick, { completed: true }],
    ["Reopen", done, completedClick, { completed: false }],
  ])(
    "%s clicked in both windows, one of them unable to save at first, is made once",
    (_label, before, click, expected) => {
      const w = twoWindows([before]);
      const [main, popup] = [w.open(), w.open()];
      w.storage.failWrites = () => true;
      main.apply(click(main.read().tasks, "a", NOW));
      w.storage.failWrites = () => false;
      popup.apply(click(popup.read().tasks, "a", NOW + 500));
      main.reload(); // the popup's write reaches the main window, which saves its click again
      popup.reload();
      expect(w.stored()).toEqual([expect.objectContaining(expected)]);
      for (const window of [main, popup]) expect(window.read().tasks).toEqual(w.stored());
    },
  );

  it("loses no accepted change and never turns a click into its opposite, over random interleavings, deliveries and failing saves", () => {
    const step = fc.record({
      window: fc.integer({ min: 0, max: 1 }),
      kind: fc.oneof(
        { arbitrary: fc.constantFrom("add", "deliver"), weight: 4 },
        { arbitrary: fc.constantFrom("play", "complete"), weight: 6 },
        { arbitrary: fc.constantFrom("rename", "fail", "heal"), weight: 3 },
      ),
      // Few tasks are picked, so both windows often click the same one.
      pick: fc.nat({ max: 2 }),
    });
    fc.assert(
      fc.property(fc.array(step, { maxLength: 40 }), (steps) => {
        const w = twoWindows([]);
        const windows = [w.open(), w.open()];
        // Saves fail in one window while the other's succeed: each window's writes go through
        // the storage with its own state.
        const failing = [false, false];
        const added = new Set<string>();
        // Every name a task was given; with failed saves in between, an older rename kept
        // unsaved may be applied after a newer one, but one of them must stand.
        const renamed = new Map<string, Set<string>>();
        // What the clicks asked for: tasks someone started, tasks something stopped (a pause, a
        // completion, another task's start), and the completion states someone chose.
        const started = new Set<string>();
        const stopped = new Set<string>();
        const startedAny: string[] = [];
        const chosen = new Map<string, Set<boolean>>();
        steps.forEach(({ window, kind, pick }, n) => {
          const sync = windows[window]!;
          w.storage.failWrites = () => failing[window]!;
          const now = NOW + n * 1000;
          const visible = sync.read().tasks;
          const target = visible.length > 0 ? visible[pick % visible.length]! : undefined;
          if (kind === "add") {
            sync.apply(add(`Task ${n}`, `id-${n}`));
            added.add(`id-${n}`);
          } else if (kind === "rename" && target) {
            sync.apply(rename(target.id, `Name ${n}`));
            const names = renamed.get(target.id) ?? new Set([target.name]);
            renamed.set(target.id, names.add(`Name ${n}`));
          } else if (kind === "play" && target && !target.completed) {
            // The play button of an open task: Pause when it runs in this window, else Play.
            if (target.isRunning) stopped.add(target.id);
            else {
              started.add(target.id);
              startedAny.push(target.id);
            }
            sync.apply(runningClick(visible, target.id, now));
          } else if (kind === "complete" && target) {
            const completed = !target.completed;
            if (completed) stopped.add(target.id);
            chosen.set(target.id, (chosen.get(target.id) ?? new Set()).add(completed));
            sync.apply(completedClick(visible, target.id, now));
          } else if (kind === "deliver") sync.reload();
          else if (kind === "fail") failing[window] = true;
          else if (kind === "heal") failing[window] = false;
        });
        w.storage.failWrites = () => false;
        for (const sync of windows) sync.retry();
        const final = w.stored();
        const stored = new Map(final.map((task) => [task.id, task]));
        for (const id of added) expect(stored.has(id)).toBe(true);
        for (const [id, names] of renamed) expect(names).toContain(stored.get(id)?.name);

        expect(final.filter((task) => task.isRunning).length).toBeLessThanOrEqual(1);
        for (const task of final) {
          const label = `${task.id} in ${JSON.stringify(final)}`;
          expect(task.startedAt === null, label).toBe(!task.isRunning);
          if (task.completed) expect(task.isRunning, label).toBe(false);
          const finished = task.focusIntervals.reduce(
            (sum, run) => sum + Math.floor((run.end - run.start) / 1000),
            0,
          );
          expect(task.totalFocusTime, label).toBe(finished);
          // Running only if someone started it; stopped after a start only if something
          // stopped it; completed or open only as someone chose.
          if (task.isRunning) expect(started.has(task.id), label).toBe(true);
          else if (started.has(task.id)) {
            const otherStarted = startedAny.some((id) => id !== task.id);
            expect(stopped.has(task.id) || otherStarted, label).toBe(true);
          }
          expect([...(chosen.get(task.id) ?? [false])], label).toContain(task.completed);
        }
      }),
      { numRuns: 1000 },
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
