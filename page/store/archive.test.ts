import { describe, expect, it } from "vitest";
import { archiveCutoff, mergeIntoArchive, withArchive, withoutArchived } from "./archive";
import { createArchiveStore, ARCHIVE_UNREADABLE } from "./archive-store";
import { memoryFile } from "./test-archive-file";
import { createListSync } from "./list-sync";
import { parseStoredTasks, serializeTasks, TASKS_KEY } from "./persistence";
import { MemoryStorage } from "./test-storage";
import { makeTask } from "./test-tasks";
import type { Task } from "./task";

const NOW = new Date(2026, 11, 14, 10, 0).getTime();

describe("which days are archived", () => {
  const listed = [
    makeTask({ id: "a", date: "2026-12-14" }),
    makeTask({ id: "b", date: "2020-01-01" }),
  ];
  it.each([
    [365, "2025-12-14"],
    [180, "2026-06-17"],
    [730, "2024-12-14"],
    [0, null],
  ] as const)("after %i days the list starts at %s", (days, cutoff) => {
    expect(archiveCutoff(NOW, days, listed)).toBe(cutoff);
  });

  it("counts from the list's latest day when the clock is ahead of it, and moves nothing from an empty list", () => {
    const fourHundredDaysAhead = NOW + 400 * 86_400_000;
    expect(archiveCutoff(fourHundredDaysAhead, 365, listed)).toBe("2025-12-14");
    expect(archiveCutoff(NOW, 365, [])).toBeNull();
  });
});

describe("archive merging", () => {
  const a = makeTask({ id: "a", date: "2024-01-02" });
  const b = makeTask({ id: "b", date: "2024-01-01" });

  it("replaces an archived copy with the moved one and keeps date order", () => {
    const renamed = { ...a, name: "Renamed" };
    expect(mergeIntoArchive([a], [renamed, b])).toEqual([b, renamed]);
  });

  it("takes out of the list only tasks unchanged since they were archived", () => {
    const changed = { ...b, totalFocusTime: 60 };
    const today = makeTask({ id: "t", date: "2026-12-14" });
    expect(withoutArchived([a, changed, today], [a, b])).toEqual([changed, today]);
  });

  it("prefers the list's copy when exporting both", () => {
    const listed = { ...a, completed: true };
    expect(withArchive([a, b], [listed])).toEqual([b, listed]);
  });
});

const idsIn = (text: string | null) => parseStoredTasks(text ?? "[]").map((t) => t.id);

function listWith(tasks: Task[]) {
  const storage = new MemoryStorage();
  storage.setItem(TASKS_KEY, serializeTasks(tasks));
  const sync = createListSync(storage, { now: NOW });
  return { storage, sync, list: () => sync.read().tasks };
}

describe("moving old days into the archive", () => {
  const old = makeTask({ id: "old", date: "2024-03-01", totalFocusTime: 3600 });
  const running = makeTask({ id: "run", date: "2024-03-02", isRunning: true, startedAt: NOW });
  const recent = makeTask({ id: "new", date: "2026-12-01" });

  it("writes the archive first, then takes the days out of the list", async () => {
    const file = memoryFile(serializeTasks([makeTask({ id: "earlier", date: "2023-01-01" })]));
    const { sync, list, storage } = listWith([old, running, recent]);
    const store = createArchiveStore(file);
    expect(await store.archiveOldDays(list, sync.apply, NOW, 365)).toBe(1);
    expect(idsIn(file.text)).toEqual(["earlier", "old"]);
    // A running timer's task stays in the list until it stops.
    expect(idsIn(storage.getItem(TASKS_KEY))).toEqual(["run", "new"]);
    expect(store.read()).toEqual({ tasks: parseStoredTasks(file.text!), failure: null });
  });

  it("changes nothing when the archive cannot be written", async () => {
    const file = memoryFile();
    file.failWrite = true;
    const { sync, list, storage } = listWith([old, recent]);
    const before = storage.getItem(TASKS_KEY);
    const store = createArchiveStore(file);
    expect(await store.archiveOldDays(list, sync.apply, NOW, 365)).toBe(0);
    expect(storage.getItem(TASKS_KEY)).toBe(before);
    expect(store.read().failure).toBe("No space left on device");
  });

  it("does not write over an archive it cannot read whole", async () => {
    const damaged = '[{"id":"x","name":"X","date":"2023-01-01"},{"broken":true}]';
    const file = memoryFile(damaged);
    const { sync, list } = listWith([old, recent]);
    const store = createArchiveStore(file);
    expect(await store.archiveOldDays(list, sync.apply, NOW, 365)).toBe(0);
    expect(file.text).toBe(damaged);
    expect(file.writes).toBe(0);
    expect(list()).toEqual([old, recent]);
    expect(store.read().failure).toBe(ARCHIVE_UNREADABLE);
  });

  it("keeps a task the other window changed while the archive was being written", async () => {
    const file = memoryFile();
    const { sync, list, storage } = listWith([old, recent]);
    const store = createArchiveStore(file);
    const write = file.write;
    file.write = async (text: string) => {
      // The other window renames the task in the meantime.
      storage.setItem(TASKS_KEY, serializeTasks([{ ...old, name: "Renamed" }, recent]));
      sync.reload();
      await write(text);
    };
    await store.archiveOldDays(list, sync.apply, NOW, 365);
    expect(list().map((t) => t.name)).toEqual(["Renamed", "NEW"]);
    // The next pass archives it as it is now.
    await store.archiveOldDays(list, sync.apply, NOW, 365);
    expect(list()).toEqual([recent]);
    expect(parseStoredTasks(file.text!).map((t) => t.name)).toEqual(["Renamed"]);
  });
});
