// Two Norva instances, each on a desktop and home of its own (two machines), sharing a sync
// folder directly: what the user does on one appears on the other, both windows follow, and
// timers on both are settled to one.
import { appendFile, mkdir, mkdtemp, readFile, readdir, rm, writeFile } from "node:fs/promises";
import { format, subDays } from "date-fns";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  clickButton,
  type Desktop,
  killEverything,
  type RunningApp,
  startDesktop,
  switchToPage,
  waitFor,
} from "./harness";
import {
  addTask,
  syncSettingsSay,
  machine as startMachine,
  runningNames,
  storedNames,
  turnSyncOn as turnOn,
} from "./sync-machines";

let desktops: Desktop[] = [];
let shared = "";
const running: RunningApp[] = [];

beforeAll(async () => {
  desktops = [await startDesktop(), await startDesktop()];
  shared = await mkdtemp(join(tmpdir(), "norva-shared-"));
});
async function machine(desktop: Desktop): Promise<RunningApp> {
  const app = await startMachine(desktop, shared);
  running.push(app);
  return app;
}
const turnSyncOn = (app: RunningApp) => turnOn(app, shared);

afterAll(async () => {
  for (const app of running) await app.stop();
  for (const desktop of desktops) await desktop.close();
  await rm(shared, { recursive: true, force: true });
  await killEverything();
});

const dayKey = (date: Date) => format(date, "yyyy-MM-dd");
const archiveOf = (desktop: Desktop) => join(desktop.env.XDG_DATA_HOME!, "norva", "archive.json");
const archivedIds = async (desktop: Desktop) =>
  (
    JSON.parse(await readFile(archiveOf(desktop), "utf8").catch(() => "[]")) as { id: string }[]
  ).map((task) => task.id);

describe("two machines sharing a folder", () => {
  let a: RunningApp;
  let b: RunningApp;

  it("sends a task added on one to the other, and each writes only files of its own", async () => {
    // A has archived older days: they reach B's archive, never its list.
    await mkdir(join(desktops[0]!.env.XDG_DATA_HOME!, "norva"), { recursive: true, mode: 0o700 });
    const oldDay = dayKey(subDays(new Date(), 800));
    await writeFile(
      archiveOf(desktops[0]!),
      JSON.stringify([
        {
          id: "archived-on-a",
          name: "Archived on A",
          date: oldDay,
          completed: true,
          totalFocusTime: 3600,
          isRunning: false,
          startedAt: null,
          focusIntervals: [],
        },
      ]),
      { mode: 0o600 },
    );
    [a, b] = [await machine(desktops[0]!), await machine(desktops[1]!)];
    await turnSyncOn(a);
    await turnSyncOn(b);
    // Both lists (each machine's sample tasks) are merged on both.
    const before = await storedNames(a);
    await waitFor("both lists on B", async () => {
      const names = await storedNames(b);
      return before.every((name) => names.includes(name));
    });

    await addTask(a, "Written on A");
    await waitFor("A's task on B", async () => (await storedNames(b)).includes("Written on A"));
    // B's popup follows the list its main window merged.
    await switchToPage(b, "popup");
    await waitFor("A's task in B's popup", () =>
      b.driver!.execute<boolean>(`return document.body.textContent.includes("Written on A");`),
    );
    await switchToPage(b, "main");
    await addTask(b, "Written on B");
    await waitFor("B's task on A", async () => (await storedNames(a)).includes("Written on B"));
    expect((await storedNames(a)).sort()).toEqual((await storedNames(b)).sort());
    await waitFor("A's archived day in B's archive", async () =>
      (await archivedIds(desktops[1]!)).includes("archived-on-a"),
    );
    expect(await storedNames(b)).not.toContain("Archived on A");
    expect(await storedNames(a)).not.toContain("Archived on A");

    // One folder per device, never a file written by both.
    const devices = await readdir(join(shared, "norva"));
    expect(devices).toHaveLength(2);

    // Timers on both: the later start stops the earlier run where it began, on both machines.
    await clickButton(a, "Play timer for Written on A");
    await waitFor("A's timer on B", async () => (await runningNames(b)).join() === "Written on A");
    await clickButton(b, "Play timer for Written on B");
    for (const app of [a, b]) {
      await waitFor(
        "one timer, B's",
        async () => (await runningNames(app)).join() === "Written on B",
      );
    }
  });

  it("skips a hostile file dropped into the folder, naming it, and changes nothing", async () => {
    const before = await storedNames(a);
    const at = `[${Date.now()},0]`;
    const intruder = join(shared, "norva", "intruder");
    await mkdir(intruder);
    await writeFile(
      join(intruder, "journal-1.jsonl"),
      [
        `{"n":1,"t":${at},"op":"add","id":"p","name":"P","date":"2026-01-01","__proto__":{"x":1}}`,
        `{"n":2,"t":${at},"op":"add","id":"big","name":"${"n".repeat(10_000_000)}","date":"2026-01-01"}`,
        `{"n":3,"t":${at},"op":"clear","seen":{"constructor":9}}`,
        "",
      ].join("\n"),
    );
    await syncSettingsSay(a, "alert", "intruder/journal-1.jsonl");
    expect(await storedNames(a)).toEqual(before);
  });

  it("goes on after a machine is killed in the middle of writing a change", async () => {
    const bId = await b.driver!.execute<string>(
      `return JSON.parse(localStorage.getItem("norva-sync-device")).deviceId;`,
    );
    b.process.kill("SIGKILL");
    await b.exited;
    // What a kill in the middle of an append leaves: the last line cut short.
    const folder = join(shared, "norva", bId);
    const segments = (await readdir(folder)).filter((name) => name.startsWith("journal-")).sort();
    const last = join(folder, segments.at(-1)!);
    await appendFile(last, `{"n":9999,"t":[${Date.now()},0],"op":"add","id":"cut","na`);

    b = await machine(desktops[1]!);
    await addTask(b, "After the restart");
    await waitFor("B's change after the restart on A", async () =>
      (await storedNames(a)).includes("After the restart"),
    );
    expect((await storedNames(a)).sort()).toEqual((await storedNames(b)).sort());
    // The cut line is never appended to: B went on in a segment of its own.
    expect((await readFile(last, "utf8")).endsWith('"id":"cut","na')).toBe(true);
  });
});
