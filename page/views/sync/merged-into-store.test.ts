import { describe, expect, it } from "vitest";
import { createArchiveStore } from "../../store/archive-store";
import { createListSync } from "../../store/list-sync";
import { parseStoredTasks, serializeTasks, TASKS_KEY } from "../../store/persistence";
import type { Task } from "../../store/task";
import { memoryFile } from "../../store/test-archive-file";
import { MemoryStorage } from "../../store/test-storage";
import { makeTask } from "../../store/test-tasks";
import { mergedIntoStore } from "./merged-into-store";

const NOW = new Date(2026, 11, 14, 10, 0).getTime();
const archivedDay = makeTask({ id: "old", date: "2024-03-01", totalFocusTime: 3600 });
const fromElsewhere = makeTask({ id: "theirs", date: "2024-05-01", totalFocusTime: 60 });
const today = makeTask({ id: "today", date: "2026-12-14" });

const ids = (tasks: readonly Task[] | null) => (tasks ?? []).map((task) => task.id);

/** A window's store and archive, with `merged` handed in as the sync engine hands it. */
async function take(merged: Task[], options: { writer: boolean; failWrite?: boolean }) {
  const file = memoryFile(serializeTasks([archivedDay]));
  file.failWrite = options.failWrite ?? false;
  const storage = new MemoryStorage();
  storage.setItem(TASKS_KEY, serializeTasks([today]));
  const sync = createListSync(storage, { now: NOW });
  const archive = createArchiveStore(file);
  const listed = () => ids(parseStoredTasks(storage.getItem(TASKS_KEY)!));
  let applied = 0;
  const apply = mergedIntoStore({
    writer: options.writer,
    archive,
    archiveAfterDays: () => 365,
    changeTasks: (change) => {
      applied++;
      sync.apply(change);
    },
    now: () => NOW,
  });
  apply(merged);
  await expect.poll(() => applied).toBe(1);
  return { listed, archived: () => ids(parseStoredTasks(file.text!)), archive, file };
}

describe("a merged list with archived days", () => {
  it("keeps the days the archive holds out of the list and writes the new ones to the archive first", async () => {
    const main = await take([archivedDay, fromElsewhere, today], { writer: true });
    expect(main.listed()).toEqual(["today"]);
    expect(main.archived()).toEqual(["old", "theirs"]);
    expect(ids(main.archive.read().tasks)).toEqual(["old", "theirs"]);
  });

  it("takes an archived day changed on another device into the archive", async () => {
    const renamed = { ...archivedDay, name: "Renamed elsewhere" };
    const main = await take([renamed, today], { writer: true });
    expect(main.listed()).toEqual(["today"]);
    expect(parseStoredTasks(main.file.text!)[0]!.name).toBe("Renamed elsewhere");
  });

  it("leaves an older day in the list when the archive cannot be written, so it is never in neither", async () => {
    const main = await take([archivedDay, fromElsewhere, today], {
      writer: true,
      failWrite: true,
    });
    expect(main.listed()).toEqual(["theirs", "today"]);
    expect(main.archived()).toEqual(["old"]);
    expect(main.archive.read().failure).toMatch(/No space left/);
  });

  it("in the window that does not write the archive, leaves older days it does not list to the other", async () => {
    const popup = await take([archivedDay, fromElsewhere, today], { writer: false });
    expect(popup.listed()).toEqual(["today"]);
    expect(popup.archived()).toEqual(["old"]);
  });
});
