// The data folder at start: a full disk or a read-only folder stops Norva with a dialog before
// WebKit opens (and would delete) the stored list, and a database lost between runs comes back
// from the copy taken at the start before.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, expect, it } from "vitest";
import {
  killEverything,
  startApp,
  startDesktop,
  waitFor,
  type Desktop,
  type RunningApp,
} from "./harness";
import {
  endProgram,
  processTree,
  storageFile,
  todayKey,
  writeStoredTasks,
  type StoredTask,
} from "./resilience-fixtures";

let desktop: Desktop;
let app: RunningApp | undefined;
const mounted: string[] = [];

const dataFolder = () => join(desktop.home, ".local/share/norva");
const DIALOG_TITLE = "Norva cannot start";

const TASKS: StoredTask[] = ["Write the report", "Call the bank", "Water the plants"].map(
  (name, i) => ({
    id: `kept-${i}`,
    name,
    date: todayKey(),
    completed: false,
    totalFocusTime: 60 * i,
    isRunning: false,
    startedAt: null,
    focusIntervals: i ? [{ start: 1_700_000_000_000, end: 1_700_000_000_000 + 60_000 * i }] : [],
  }),
);

beforeAll(async () => {
  desktop = await startDesktop();
});

// A test that failed half-way leaves its program running: a second start would only hand over
// to it, so each test begins with none.
afterEach(async () => {
  if (app) await endProgram(app).catch(() => undefined);
  app = undefined;
});

beforeEach(() => {
  while (mounted.length) unmount(mounted.pop()!);
  rmSync(dataFolder(), { recursive: true, force: true });
});

afterAll(async () => {
  await app?.stop().catch(() => undefined);
  while (mounted.length) unmount(mounted.pop()!);
  await desktop?.close();
  await killEverything();
});

function unmount(path: string) {
  execFileSync("umount", ["-l", path]);
}

/** Mounts with `mount`; false where this user may not (not root, or no mount namespace). */
function tryMount(args: string[], target: string): boolean {
  try {
    execFileSync("mount", [...args, target, target], { stdio: "pipe" });
    mounted.push(target);
    return true;
  } catch {
    return false;
  }
}

/** Every file under the data folder with a hash of its bytes. */
function snapshot(folder = dataFolder()): Record<string, string> {
  const files: Record<string, string> = {};
  for (const entry of readdirSync(folder, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const path = join(entry.parentPath, entry.name);
    files[path] = createHash("sha256").update(readFileSync(path)).digest("hex");
  }
  return files;
}

async function startAndRead(): Promise<{ running: RunningApp; stored: StoredTask[] }> {
  app = await startApp(desktop, { automation: true });
  const running = app;
  const stored = await waitFor("the main page's list", () =>
    running.driver!.execute<StoredTask[] | false>(
      `if (!document.querySelector('[aria-label="Pending tasks"]')) return false;
       return JSON.parse(localStorage.getItem("norva-tasks") ?? "null") ?? false;`,
    ),
  );
  return { running, stored };
}

/** The stored list exists and Norva has run on it once, so a start copy of it exists. */
async function storeTasksAndRunOnce() {
  writeStoredTasks(desktop, TASKS);
  const { running, stored } = await startAndRead();
  expect(stored).toEqual(TASKS);
  await endProgram(running);
}

/** Starts Norva expecting its error dialog; answers what it printed once the dialog closed. */
async function expectRefusal(): Promise<string> {
  app = await startApp(desktop);
  const running = app;
  const dialog = await waitFor("the error dialog", async () => {
    try {
      // Only a mapped dialog can be activated: one found between its realizing and its mapping
      // would leave `windowactivate --sync` waiting for ever.
      const found = await desktop.x("xdotool", ["search", "--onlyvisible", "--name", DIALOG_TITLE]);
      return found.trim().split("\n")[0];
    } catch {
      return false; // not mapped yet
    }
  });
  await desktop.screenshot("data-folder-refused");
  // WebKit never started on the folder: Norva has no child processes.
  expect(processTree(running.pid)).toEqual([running.pid]);
  await desktop.x("xdotool", ["windowactivate", "--sync", dialog, "key", "Escape"]);
  expect(await running.exited).toBe(1);
  return running.output();
}

it("brings back a deleted database from the copy taken at the start before", async () => {
  await storeTasksAndRunOnce();
  const storage = join(dataFolder(), "localstorage");
  for (const file of readdirSync(storage)) rmSync(join(storage, file));

  const { running, stored } = await startAndRead();
  expect(stored).toEqual(TASKS);
  // Only the user may read the folder, the databases and their copies.
  const mode = (path: string) => statSync(path).mode & 0o777;
  expect(mode(dataFolder())).toBe(0o700);
  expect(mode(storageFile(desktop))).toBe(0o600);
  const copies = join(dataFolder(), "start-copies");
  expect(mode(copies)).toBe(0o700);
  const taken = readdirSync(copies);
  expect(taken).toHaveLength(1);
  expect(mode(join(copies, taken[0]!, "norva_localhost_0.localstorage"))).toBe(0o600);
  await endProgram(running);
});

it("tells the user once that the tasks were restored", async () => {
  await storeTasksAndRunOnce();
  const copyTime = Number(readdirSync(join(dataFolder(), "start-copies"))[0]);
  rmSync(storageFile(desktop));

  const restoredText = (running: RunningApp) =>
    running.driver!.execute<string | false>(
      `return /Norva restored your tasks from[^\\n]*/.exec(document.body.innerText)?.[0] ?? false;`,
    );
  const first = await startAndRead();
  const notice = await waitFor("the restore notice", () => restoredText(first.running), 10_000);
  // The time shown is the copy's; only the hour and minute are checked, the format is the page's.
  const at = new Date(copyTime);
  expect(notice).toMatch(String(at.getMinutes()).padStart(2, "0"));
  await endProgram(first.running);

  const second = await startAndRead();
  expect(await restoredText(second.running)).toBe(false);
  await endProgram(second.running);
});

it("refuses a read-only data folder with a dialog and leaves the stored data untouched", async (ctx) => {
  await storeTasksAndRunOnce();
  const folder = dataFolder();
  const before = snapshot();
  const root = process.getuid?.() === 0;
  if (root) {
    // Permissions do not stop root: a read-only bind mount of the folder over itself does.
    if (!tryMount(["--bind"], folder)) ctx.skip("the data folder cannot be bind-mounted here");
    execFileSync("mount", ["-o", "remount,bind,ro", folder]);
  } else {
    execFileSync("chmod", ["-R", "a-w", folder]);
  }

  const output = await expectRefusal();
  expect(output).toContain("cannot be written");
  expect(output).toContain(folder);
  expect(snapshot()).toEqual(before);

  if (root) unmount(mounted.pop()!);
  else execFileSync("chmod", ["-R", "u+w", folder]);
  const { running, stored } = await startAndRead();
  expect(stored).toEqual(TASKS);
  await endProgram(running);
});

it("refuses a full disk with a dialog, and the list is there once space is freed", async (ctx) => {
  const folder = dataFolder();
  mkdirSync(folder, { recursive: true });
  if (!tryMount(["-t", "tmpfs", "-o", "size=24m,mode=0700"], folder)) {
    ctx.skip("a tmpfs cannot be mounted as the data folder here (run as root to test a full disk)");
  }
  await storeTasksAndRunOnce();
  const filler = join(folder, "filler");
  try {
    execFileSync("dd", ["if=/dev/zero", `of=${filler}`, "bs=1M"], { stdio: "pipe" });
  } catch {
    // dd ends with "No space left on device": the disk is full
  }
  const before = snapshot();
  delete before[filler];

  const output = await expectRefusal();
  expect(output).toContain("full");
  expect(output).toContain(folder);
  const after = snapshot();
  delete after[filler];
  expect(after).toEqual(before);

  rmSync(filler);
  const { running, stored } = await startAndRead();
  expect(stored).toEqual(TASKS);
  expect(existsSync(storageFile(desktop))).toBe(true);
  await endProgram(running);
});
