import { afterEach, describe, expect, it, vi } from "vitest";
import fc from "fast-check";
import type { Task } from "../task";
import { serializeTasks } from "../persistence";
import { MemoryStorage } from "../test-storage";
import { makeTask } from "../test-tasks";
import { createSyncEngine, SYNC_STATE_KEY, type SyncEngineOptions } from "./sync-engine";
import { createMemoryFolder } from "./test-folder";
import type { Intent } from "./journal";

const T0 = Date.UTC(2025, 2, 3, 9, 0, 0);
const DAY = "2025-03-03";

type Folder = ReturnType<typeof createMemoryFolder>;

function machineOn(
  shared: Folder,
  name: string,
  extra: Partial<SyncEngineOptions> & { list?: Task[] } = {},
) {
  const clock = { now: T0 };
  let list: Task[] = extra.list ?? [];
  let applied = 0;
  let ids = 0;
  const storage = (extra.storage as MemoryStorage | undefined) ?? new MemoryStorage();
  const engine = createSyncEngine({
    folder: shared.folder,
    storage,
    now: () => clock.now,
    machine: `${name}-machine`,
    deviceName: name,
    newId: () => `${name}-${++ids}`,
    apply: (merged) => {
      if (serializeTasks(merged) === serializeTasks(list)) return;
      applied++;
      list = merged;
    },
    readList: () => list,
    ...extra,
  });
  return {
    engine,
    storage,
    clock,
    list: () => list,
    applied: () => applied,
    names: () => list.map((t) => t.name),
    /** A change made in the store and recorded, as the store will do it. */
    async act(intent: Intent) {
      engine.record(intent);
      await engine.flush();
    },
  };
}

const problemsOf = (m: ReturnType<typeof machineOn>) => m.engine.status().problems;

afterEach(() => {
  vi.useRealTimers();
});

describe("sync engine", () => {
  it("brings a change made on one machine to the other once the folder changed", async () => {
    const shared = createMemoryFolder();
    const a = machineOn(shared, "laptop");
    const b = machineOn(shared, "desktop");
    await a.engine.start({ turnedOn: true });
    await b.engine.start({ turnedOn: true });
    await a.act({ kind: "add", id: "x", name: "Write report", date: DAY });
    expect(b.names()).toEqual([]);
    await b.engine.onFolderChanged();
    expect(b.names()).toEqual(["Write report"]);

    const [laptopId] = [a.engine.status().deviceId];
    expect(JSON.parse(shared.text(`${laptopId}/device.json`))).toEqual({
      deviceId: laptopId,
      name: "laptop",
      machine: "laptop-machine",
    });
    expect(b.engine.status().devices).toEqual([
      { id: "desktop-1", name: "desktop", lastChangeAt: null, thisDevice: true },
      { id: "laptop-1", name: "laptop", lastChangeAt: T0, thisDevice: false },
    ]);
    expect(problemsOf(b)).toEqual([]);
  });

  it("forgets a device from the list of devices while what it did stays merged, until it changes something again", async () => {
    const shared = createMemoryFolder();
    const a = machineOn(shared, "laptop");
    const b = machineOn(shared, "desktop");
    await a.engine.start({ turnedOn: true });
    await b.engine.start({ turnedOn: true });
    await a.act({ kind: "add", id: "x", name: "From the laptop", date: DAY });
    await a.act({ kind: "delete", id: "x", at: T0 });
    await a.act({ kind: "add", id: "y", name: "Kept", date: DAY });
    await b.engine.onFolderChanged();
    const shown = (machine: typeof b) => machine.engine.status().devices.map((d) => d.name);

    b.engine.forget("laptop-1");
    expect(shown(b)).toEqual(["desktop"]);
    // A later start on this machine (the other window, or tomorrow) keeps both.
    const again = machineOn(shared, "desktop", { storage: b.storage, list: b.list() });
    await again.engine.start({ turnedOn: false });
    expect(again.names()).toEqual(["Kept"]);
    expect(shown(again)).toEqual(["desktop"]);

    a.clock.now += 60_000;
    await a.act({ kind: "rename", id: "y", name: "Back again" });
    await again.engine.onFolderChanged();
    expect(again.names()).toEqual(["Back again"]);
    expect(shown(again)).toEqual(["desktop", "laptop"]);
  });

  it("reads only what was appended since, however little the host reads at once", async () => {
    const shared = createMemoryFolder(40);
    const a = machineOn(shared, "laptop");
    const b = machineOn(shared, "desktop");
    await a.engine.start({ turnedOn: true });
    await b.engine.start({ turnedOn: true });
    await a.act({ kind: "add", id: "x", name: "Första", date: DAY });
    await b.engine.onFolderChanged();
    const journal = "laptop-1/journal-1.jsonl";
    const readsBefore = shared.calls.filter((c) => c.op === "read" && c.name === journal).length;
    const sizeBefore = shared.bytes(journal)!.length;
    await a.act({ kind: "add", id: "y", name: "Second", date: DAY });
    await b.engine.onFolderChanged();
    const later = shared.calls.filter((c) => c.op === "read" && c.name === journal);
    expect(later.slice(readsBefore).every((c) => (c.offset ?? 0) >= sizeBefore)).toBe(true);
    expect(b.names()).toEqual(["Första", "Second"]);
  });

  it("waits for the rest of a line still being copied, without a problem", async () => {
    const source = createMemoryFolder();
    const a = machineOn(source, "laptop");
    await a.engine.start({ turnedOn: true });
    await a.act({ kind: "add", id: "x", name: "One", date: DAY });
    await a.act({ kind: "add", id: "y", name: "Zwei é", date: DAY });
    const journal = "laptop-1/journal-1.jsonl";
    const whole = source.bytes(journal)!;

    const copy = createMemoryFolder();
    const b = machineOn(copy, "desktop");
    await b.engine.start({ turnedOn: true });
    // The copy so far ends inside the second line, in the middle of the "é".
    const cut = whole.length - 6;
    copy.put(journal, whole.subarray(0, cut));
    await b.engine.onFolderChanged();
    expect(b.names()).toEqual(["One"]);
    expect(problemsOf(b)).toEqual([]);
    copy.put(journal, whole);
    await b.engine.onFolderChanged();
    expect(b.names()).toEqual(["One", "Zwei é"]);
    expect(problemsOf(b)).toEqual([]);
  });

  it("skips a hostile file's bad lines, naming device, file and line, and changes nothing for them", async () => {
    const shared = createMemoryFolder();
    const b = machineOn(shared, "desktop", { list: [makeTask({ id: "mine", date: DAY })] });
    await b.engine.start({ turnedOn: true });
    const before = b.list();
    const applied = b.applied();
    const t = `[${T0},0]`;
    shared.put(
      "intruder/journal-1.jsonl",
      [
        `{"n":1,"t":${t},"op":"add","id":"p","name":"P","date":"${DAY}","__proto__":{"x":1}}`,
        `{"n":2,"t":${t},"op":"add","id":"big","name":"${"n".repeat(10_000_000)}","date":"${DAY}"}`,
        `{"n":3,"t":${t},"op":"start","id":"mine","at":"NaN"}`,
        `{"n":4,"t":${t},"op":"add","id":"q","name":"${"n".repeat(600)}","date":"${DAY}"}`,
        "",
      ].join("\n"),
    );
    await b.engine.onFolderChanged();
    expect(b.applied()).toBe(applied);
    expect(b.list()).toBe(before);
    expect(problemsOf(b).map((p) => p.kind === "line" && [p.device, p.file, p.line])).toEqual([
      ["intruder", "intruder/journal-1.jsonl", 1],
      ["intruder", "intruder/journal-1.jsonl", 2],
      ["intruder", "intruder/journal-1.jsonl", 3],
      ["intruder", "intruder/journal-1.jsonl", 4],
    ]);
  });

  it("reads a conflict copy as more input, ignores temporary files and removes neither", async () => {
    const shared = createMemoryFolder();
    const a = machineOn(shared, "laptop");
    await a.engine.start({ turnedOn: true });
    await a.act({ kind: "add", id: "x", name: "Kept", date: DAY });
    const line = (n: number, id: string, name: string) =>
      `{"n":${n},"t":[${T0},${n}],"op":"add","id":"${id}","name":"${name}","date":"${DAY}"}\n`;
    const others = [
      ["laptop-1/journal-1.sync-conflict-20250303-101010-ABCDEFG.jsonl", line(9, "c", "From copy")],
      ["laptop-1/.syncthing.journal-1.jsonl.tmp", line(10, "t", "Temp")],
      ["laptop-1/journal-3.jsonl.part", line(11, "p", "Part")],
      ["laptop-1/~lock.journal-1.jsonl#", line(12, "l", "Lock")],
    ] as const;
    for (const [name, text] of others) shared.put(name, text);
    const b = machineOn(shared, "desktop");
    await b.engine.start({ turnedOn: true });
    expect(b.names()).toEqual(["Kept", "From copy"]);
    await a.engine.onFolderChanged();
    for (const [name] of others) expect(shared.names()).toContain(name);
    expect(shared.calls.filter((c) => c.op === "remove")).toEqual([]);
  });

  it("takes a new id when another machine holds this one (a copied home folder), and says so", async () => {
    const shared = createMemoryFolder();
    const a = machineOn(shared, "laptop");
    await a.engine.start({ turnedOn: true });
    await a.act({ kind: "add", id: "x", name: "Before the copy", date: DAY });
    // The home folder, local storage included, copied to another machine.
    const copied = new MemoryStorage();
    copied.setItem(SYNC_STATE_KEY, a.storage.getItem(SYNC_STATE_KEY)!);
    const b = machineOn(shared, "desktop", { storage: copied, list: a.list() });
    await b.engine.start({ turnedOn: false });
    expect(b.engine.status().deviceId).toBe("desktop-1");
    expect(problemsOf(b)).toEqual([{ kind: "new-id", oldId: "laptop-1", newId: "desktop-1" }]);
    await b.act({ kind: "add", id: "y", name: "After", date: DAY });
    expect(shared.names()).toContain("desktop-1/journal-1.jsonl");
    expect(JSON.parse(shared.text("laptop-1/device.json"))).toMatchObject({
      machine: "laptop-machine",
    });
    await a.engine.onFolderChanged();
    expect(a.names()).toEqual(["Before the copy", "After"]);
  });

  it("keeps the list of a device whose sync state is new, even when not told it was turned on", async () => {
    const shared = createMemoryFolder();
    const mine = makeTask({ id: "m", name: "Mine", date: DAY });
    const a = machineOn(shared, "laptop", { list: [mine] });
    await a.engine.start({ turnedOn: false });
    expect(a.names()).toEqual(["Mine"]);
    // And the other machine receives it.
    const b = machineOn(shared, "desktop");
    await b.engine.start({ turnedOn: true });
    expect(b.names()).toEqual(["Mine"]);
  });

  it("merges the lists of two machines when sync is turned on on both", async () => {
    const shared = createMemoryFolder();
    const run = { start: T0 - 7_200_000, end: T0 - 3_600_000 };
    const a = machineOn(shared, "laptop", {
      list: [
        makeTask({
          id: "s",
          name: "Shared",
          date: DAY,
          focusIntervals: [run],
          totalFocusTime: 3600,
        }),
      ],
    });
    const b = machineOn(shared, "desktop", {
      list: [makeTask({ id: "o", name: "shared", date: DAY })],
    });
    await a.engine.start({ turnedOn: true });
    await b.engine.start({ turnedOn: true });
    await a.engine.onFolderChanged();
    expect(a.list()).toEqual(b.list());
    expect(b.list().map((t) => [t.name, t.totalFocusTime])).toEqual([
      ["Shared", 3600],
      ["shared (2)", 0],
    ]);
  });

  it("keeps changes while the folder is gone or full, and writes them once it is back", async () => {
    const shared = createMemoryFolder();
    const a = machineOn(shared, "laptop");
    const b = machineOn(shared, "desktop");
    await a.engine.start({ turnedOn: true });
    await b.engine.start({ turnedOn: true });

    shared.fail(["append"], "No space left on device");
    await a.act({ kind: "add", id: "x", name: "Offline", date: DAY });
    expect(problemsOf(a)).toEqual([{ kind: "write", message: "No space left on device" }]);
    expect(a.storage.getItem(SYNC_STATE_KEY)).toContain("Offline");

    shared.fail(["list", "read", "append"], "The folder is not there");
    await b.engine.onFolderChanged();
    expect(problemsOf(b)).toEqual([{ kind: "folder", message: "The folder is not there" }]);

    shared.heal();
    await a.engine.flush();
    await b.engine.onFolderChanged();
    expect(problemsOf(a)).toEqual([]);
    expect(problemsOf(b)).toEqual([]);
    expect(b.names()).toEqual(["Offline"]);
  });

  it("after a crash mid-append, writes the cut change again in a new segment", async () => {
    const shared = createMemoryFolder();
    const storage = new MemoryStorage();
    const a = machineOn(shared, "laptop", { storage });
    await a.engine.start({ turnedOn: true });
    await a.act({ kind: "add", id: "x", name: "Whole", date: DAY });
    // Killed while appending the next change: part of its line is on disk, it is still unsent.
    shared.fail(["append"], "killed");
    a.engine.record({ kind: "add", id: "y", name: "Cut", date: DAY });
    await a.engine.flush();
    shared.heal();
    const state = JSON.parse(storage.getItem(SYNC_STATE_KEY)!) as { outbox: string[] };
    const journal = "laptop-1/journal-1.jsonl";
    shared.put(journal, shared.text(journal) + state.outbox[0]!.slice(0, 20));

    const restarted = machineOn(shared, "laptop", { storage, list: a.list() });
    await restarted.engine.start({ turnedOn: false });
    expect(shared.names()).toContain("laptop-1/journal-2.jsonl");
    const b = machineOn(shared, "desktop");
    await b.engine.start({ turnedOn: true });
    expect(b.names()).toEqual(["Whole", "Cut"]);
  });

  it("folds its own segments into a snapshot and removes them; a new reader gets the same list", async () => {
    const shared = createMemoryFolder();
    const sizes = { segmentBytes: 600, compactBytes: 3000 };
    const a = machineOn(shared, "laptop", sizes);
    const b = machineOn(shared, "desktop");
    await a.engine.start({ turnedOn: true });
    await b.engine.start({ turnedOn: true });
    for (let i = 0; i < 40; i++) {
      a.clock.now += 60_000;
      await a.act({ kind: "add", id: `t${i}`, name: `Task ${i}`, date: DAY });
      await a.act({ kind: "start", id: `t${i}`, at: a.clock.now });
      if (i % 10 === 0) await b.engine.onFolderChanged();
    }
    await a.engine.onFolderChanged();
    await b.engine.onFolderChanged();
    const own = shared.names().filter((n) => n.startsWith("laptop-1/"));
    expect(own.some((n) => n.startsWith("laptop-1/snapshot-"))).toBe(true);
    expect(own.filter((n) => n.includes("journal-")).length).toBeLessThan(4);
    const c = machineOn(shared, "third");
    await c.engine.start({ turnedOn: true });
    expect(c.list()).toEqual(b.list());
    expect(b.list()).toHaveLength(40);
    expect(
      b
        .list()
        .filter((t) => t.isRunning)
        .map((t) => t.id),
    ).toEqual(["t39"]);
  });

  it("never appends to a segment name it removed, even after a restart", async () => {
    const shared = createMemoryFolder();
    // Folded after every write: only the snapshot is left each time.
    const sizes = { segmentBytes: 600, compactBytes: 1 };
    const a = machineOn(shared, "laptop", sizes);
    const b = machineOn(shared, "desktop");
    await a.engine.start({ turnedOn: true });
    await b.engine.start({ turnedOn: true });
    for (let i = 0; i < 3; i++) {
      await a.act({ kind: "add", id: `t${i}`, name: `Task ${i}`, date: DAY });
      await b.engine.onFolderChanged();
    }
    expect(shared.names().filter((n) => n.startsWith("laptop-1/journal-"))).toEqual([]);
    const removed = shared.calls.filter((c) => c.op === "remove").map((c) => c.name);

    const restarted = machineOn(shared, "laptop", { ...sizes, storage: a.storage, list: a.list() });
    await restarted.engine.start({ turnedOn: false });
    await restarted.act({ kind: "add", id: "late", name: "After the restart", date: DAY });
    const appended = shared.calls.filter((c) => c.op === "append").at(-1)!.name;
    expect(removed).not.toContain(appended);
    await b.engine.onFolderChanged();
    expect(b.names()).toEqual(["Task 0", "Task 1", "Task 2", "After the restart"]);
  });

  it("records the other window's changes for the window that writes", async () => {
    const shared = createMemoryFolder();
    const storage = new MemoryStorage();
    const main = machineOn(shared, "laptop", { storage });
    await main.engine.start({ turnedOn: true });
    const popup = machineOn(shared, "laptop", { storage, writer: false });
    await popup.engine.start({ turnedOn: false });
    popup.engine.record({ kind: "add", id: "p", name: "From the popup", date: DAY });
    await main.act({ kind: "add", id: "m", name: "From the main window", date: DAY });
    const b = machineOn(shared, "desktop");
    await b.engine.start({ turnedOn: true });
    expect(b.names()).toEqual(["From the popup", "From the main window"]);

    // A change from elsewhere is merged once, by the window that writes.
    await b.act({ kind: "add", id: "d", name: "From the desktop", date: DAY });
    const [mainBefore, popupBefore] = [main.applied(), popup.applied()];
    await Promise.all([main.engine.onFolderChanged(), popup.engine.onFolderChanged()]);
    expect(main.names()).toContain("From the desktop");
    expect([main.applied() - mainBefore, popup.applied() - popupBefore]).toEqual([1, 0]);
  });

  it("takes one id in both windows when both engines are made before either starts", async () => {
    const shared = createMemoryFolder();
    const storage = new MemoryStorage();
    const main = machineOn(shared, "laptop", { storage });
    const popup = machineOn(shared, "laptop", { storage, writer: false, newId: () => "other" });
    await popup.engine.start({ turnedOn: false });
    popup.engine.record({ kind: "add", id: "p", name: "From the popup", date: DAY });
    await main.engine.start({ turnedOn: true });
    expect(popup.engine.status().deviceId).toBe(main.engine.status().deviceId);
    const b = machineOn(shared, "desktop");
    await b.engine.start({ turnedOn: true });
    expect(b.names()).toEqual(["From the popup"]);
  });

  it("writes whole tasks as every device reads them back: a sample run ending later is cut", async () => {
    const shared = createMemoryFolder();
    const a = machineOn(shared, "laptop");
    const b = machineOn(shared, "desktop");
    await a.engine.start({ turnedOn: true });
    await b.engine.start({ turnedOn: true });
    const later = { start: T0 - 3_600_000, end: T0 + 3_600_000 };
    await a.act({
      kind: "tasks",
      tasks: [
        makeTask({
          id: "s",
          name: "Sample",
          date: DAY,
          focusIntervals: [later],
          totalFocusTime: 7200,
        }),
      ],
    });
    await b.engine.onFolderChanged();
    expect(problemsOf(b)).toEqual([]);
    expect(b.list().map((t) => [t.name, t.focusIntervals])).toEqual([
      ["Sample", [{ start: T0 - 3_600_000, end: T0 }]],
    ]);
  });

  it("does not write a change no device could read back, and says so", async () => {
    const shared = createMemoryFolder();
    const a = machineOn(shared, "laptop");
    await a.engine.start({ turnedOn: true });
    await a.act({ kind: "add", id: "x", name: "Bad day", date: "2025-02-30" });
    await a.act({ kind: "add", id: "y", name: "Good day", date: DAY });
    expect(problemsOf(a)).toEqual([
      { kind: "refused", message: "A change (add) was not synced: its date is not a real day." },
    ]);
    const b = machineOn(shared, "desktop");
    await b.engine.start({ turnedOn: true });
    expect(b.names()).toEqual(["Good day"]);
    expect(problemsOf(b)).toEqual([]);
  });

  it("sets no timer: nothing is read until the folder is said to change", async () => {
    vi.useFakeTimers();
    const shared = createMemoryFolder();
    const a = machineOn(shared, "laptop");
    await a.engine.start({ turnedOn: true });
    await a.act({ kind: "add", id: "x", name: "Idle", date: DAY });
    expect(vi.getTimerCount()).toBe(0);
    const calls = shared.calls.length;
    await vi.advanceTimersByTimeAsync(3_600_000);
    expect(shared.calls.length).toBe(calls);
  });
});

describe("three machines over a folder-sync engine", () => {
  const step = fc.record({
    kind: fc.constantFrom("change", "change", "copy", "copy", "read"),
    machine: fc.nat(2),
    other: fc.nat(2),
    pick: fc.nat(100),
    cut: fc.nat(100),
  });

  it("converge to one list whatever files arrive when, in part, twice or as conflict copies", async () => {
    await fc.assert(
      fc.asyncProperty(fc.array(step, { maxLength: 50 }), async (steps) => {
        const folders = [0, 1, 2].map(() => createMemoryFolder(64));
        const machines = ["a", "b", "c"].map((name, i) => machineOn(folders[i]!, name));
        for (const m of machines) await m.engine.start({ turnedOn: true });
        const idOf = (i: number) => machines[i]!.engine.status().deviceId;
        // What the folder-sync engine copies: another machine's file, whole or its first part.
        const copy = (from: number, to: number, part: number, asConflict: boolean) => {
          const own = folders[from]!.names().filter((n) => n.startsWith(`${idOf(from)}/`));
          const name = own[part % Math.max(1, own.length)];
          if (name === undefined) return;
          const bytes = folders[from]!.bytes(name)!;
          const target = asConflict ? name.replace(".jsonl", ".sync-conflict-1-X.jsonl") : name;
          folders[to]!.put(
            target,
            bytes.subarray(0, Math.max(0, Math.floor((bytes.length * part) / 100))),
          );
        };
        let n = 0;
        for (const s of steps) {
          const m = machines[s.machine]!;
          if (s.kind === "change") {
            const shown = m.list();
            const task = shown[s.pick % Math.max(1, shown.length)];
            m.clock.now += 1000 * s.cut;
            if (task === undefined || s.pick % 3 === 0) {
              await m.act({ kind: "add", id: `t${n++}`, name: `N${s.pick % 7}`, date: DAY });
            } else if (s.pick % 3 === 1) {
              await m.act({
                kind: task.isRunning ? "stop" : "start",
                id: task.id,
                at: m.clock.now,
              });
            } else {
              await m.act({ kind: "rename", id: task.id, name: `R${s.cut % 5}` });
            }
          } else if (s.kind === "copy" && s.other !== s.machine) {
            copy(s.machine, s.other, s.cut, s.pick % 9 === 0);
          } else {
            await m.engine.onFolderChanged();
          }
        }
        // The engine catches up: every file whole everywhere.
        for (let from = 0; from < 3; from++) {
          for (let to = 0; to < 3; to++) {
            if (from === to) continue;
            for (const name of folders[from]!.names()) {
              if (name.startsWith(`${idOf(from)}/`))
                folders[to]!.put(name, folders[from]!.bytes(name)!);
            }
          }
        }
        for (const m of machines) await m.engine.onFolderChanged();
        expect(machines[1]!.list()).toEqual(machines[0]!.list());
        expect(machines[2]!.list()).toEqual(machines[0]!.list());
        for (const m of machines) {
          expect(problemsOf(m).filter((p) => p.kind !== "line")).toEqual([]);
        }
      }),
      { numRuns: 40 },
    );
  });
});
