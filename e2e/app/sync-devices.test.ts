// Two Norva instances, each on a desktop and home of its own (two machines), sharing a sync
// folder directly: what the user does on one appears on the other, both windows follow, and
// timers on both are settled to one.
import { mkdtemp, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  bothPagesRendered,
  clickButton,
  type Desktop,
  killEverything,
  type RunningApp,
  startApp,
  startDesktop,
  waitFor,
} from "./harness";

let desktops: Desktop[] = [];
let shared = "";
const running: RunningApp[] = [];

beforeAll(async () => {
  desktops = [await startDesktop(), await startDesktop()];
  shared = await mkdtemp(join(tmpdir(), "norva-shared-"));
});
afterAll(async () => {
  for (const app of running) await app.stop();
  for (const desktop of desktops) await desktop.close();
  await rm(shared, { recursive: true, force: true });
  await killEverything();
});

/** Starts Norva on `desktop` with the test chooser answering the shared folder. */
async function machine(desktop: Desktop): Promise<RunningApp> {
  const app = await startApp(desktop, {
    automation: true,
    env: { NORVA_TEST_FOLDER_PATH: shared },
  });
  running.push(app);
  await bothPagesRendered(app);
  return app;
}

/** Turns sync on from Settings, as the user does. */
async function turnSyncOn(app: RunningApp): Promise<void> {
  await clickButton(app, "Settings");
  await clickButton(app, "Choose…");
  await waitFor("sync to be on", () =>
    app.driver!.execute<boolean>(
      `return document.querySelector('[data-slot="sync-folder"]')?.textContent === arguments[0]
         && !!document.querySelector('[data-slot="sync-devices"]');`,
      [shared],
    ),
  );
  await clickButton(app, "Close");
}

/** Adds a task for today through the add form. */
function addTask(app: RunningApp, name: string): Promise<unknown> {
  return app.driver!.execute(
    `const input = document.querySelector('input[aria-label="Task name"]');
     const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     set.call(input, arguments[0]);
     input.dispatchEvent(new Event("input", { bubbles: true }));
     input.form.requestSubmit();`,
    [name],
  );
}

const storedNames = (app: RunningApp) =>
  app.driver!.execute<string[]>(
    `return JSON.parse(localStorage.getItem("norva-tasks") ?? "[]").map((t) => t.name);`,
  );

describe("two machines sharing a folder", () => {
  it("sends a task added on one to the other, and each writes only files of its own", async () => {
    const [a, b] = [await machine(desktops[0]!), await machine(desktops[1]!)];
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
    await addTask(b, "Written on B");
    await waitFor("B's task on A", async () => (await storedNames(a)).includes("Written on B"));
    expect((await storedNames(a)).sort()).toEqual((await storedNames(b)).sort());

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
});

const runningNames = (app: RunningApp) =>
  app.driver!.execute<string[]>(
    `return JSON.parse(localStorage.getItem("norva-tasks") ?? "[]")
       .filter((t) => t.isRunning).map((t) => t.name);`,
  );
