// The command line on the real program: `norva status|start|pause|toggle|add|done|open` reach
// the running instance over a private session bus, its main page makes each change through its
// store, and the bus carries the state other programs read.
import { execFile, spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  bothPagesRendered,
  clickButton,
  desktopForFile,
  NORVA,
  waitFor,
  windowByRole,
  type RunningApp,
} from "./harness";
import { gdbusCall, itemProperty, startFakeWatcher } from "./tray-fixtures/tray-desktop";

const { desktop, launch } = desktopForFile();

interface Ran {
  status: number;
  out: string;
  err: string;
}

/** Runs `norva ...words` as a user would, on the test's desktop and bus. */
function norva(...words: string[]): Promise<Ran> {
  return new Promise((resolve) => {
    execFile(NORVA, words, { env: desktop.env, timeout: 90_000 }, (error, out, err) => {
      const status = error === null ? 0 : typeof error.code === "number" ? error.code : -1;
      resolve({ status, out, err });
    });
  });
}

const APP = "dev.norva.Norva";
const PATH = "/dev/norva/Norva";

/** The instance's published state, read from the bus as any program would. */
async function busState(): Promise<{ running: { name: string } | null; todayMs: number }> {
  const answer = await gdbusCall(
    desktop,
    APP,
    PATH,
    "org.freedesktop.DBus.Properties.Get",
    `${APP}.Remote`,
    "State",
  );
  const text = /^\(<'(.*)'>,\)$/s.exec(answer.trim())?.[1];
  if (text === undefined) throw new Error(`not a state: ${answer}`);
  return JSON.parse(text) as { running: { name: string } | null; todayMs: number };
}

interface StoredTask {
  name: string;
  isRunning: boolean;
  completed: boolean;
}

/** The list as each window's page holds it, and as local storage holds it. */
async function lists(app: RunningApp) {
  const driver = app.driver!;
  const seen: Record<string, string[]> = {};
  for (const handle of await driver.handles()) {
    await driver.switchTo(handle);
    const window = (await driver.url()).includes("mode=popup") ? "popup" : "main";
    seen[window] = await driver.execute<string[]>(
      `return [...document.querySelectorAll("[data-slot=task-name]")].map((e) => e.textContent);`,
    );
  }
  const stored = await driver.execute<StoredTask[]>(
    `return JSON.parse(localStorage.getItem("norva-tasks") ?? "[]");`,
  );
  return { seen, stored };
}

describe("without an instance", () => {
  it("status says so in every format and exits 3", async () => {
    const text = await norva("status");
    expect(text).toMatchObject({ status: 3, out: "Norva is not running\n" });
    const waybar = await norva("status", "--format", "waybar");
    expect(waybar.status).toBe(3);
    expect(JSON.parse(waybar.out)).toMatchObject({ class: "stopped" });
    // Nothing was started.
    expect((await norva("status")).status).toBe(3);
  });

  it("a wrong command line is exit 2 with a pointer to the help, which lists the exit codes", async () => {
    expect(await norva("stat")).toMatchObject({ status: 2 });
    expect((await norva("start")).err).toContain("needs a task name");
    const help = await norva("--help");
    expect(help.status).toBe(0);
    for (const code of ["0", "2", "3", "4", "5", "6", "7"])
      expect(help.out).toContain(`  ${code}  `);
    expect((await norva("status", "--help")).out).toContain("--follow");
  });

  it("add starts Norva hidden, then adds; the actions GTK exports on the bus work too", async () => {
    try {
      const added = await norva("add", "Launched");
      expect(added).toMatchObject({ status: 0, out: 'Added "Launched" for today.\n' });
      const started = await norva("start", "launch");
      expect(started).toMatchObject({ status: 0, out: 'Started "Launched".\n' });
      const status = await norva("status", "--format", "json");
      expect(JSON.parse(status.out)).toMatchObject({ running: true, task: { name: "Launched" } });
      // Hidden: no window of the started program is shown.
      const pid = Number(
        /\(uint32 (\d+),\)/.exec(
          await gdbusCall(
            desktop,
            "org.freedesktop.DBus",
            "/org/freedesktop/DBus",
            "org.freedesktop.DBus.GetConnectionUnixProcessID",
            APP,
          ),
        )?.[1],
      );
      expect((await windowByRole(desktop, pid, "main"))?.mapped ?? false).toBe(false);
    } finally {
      // org.freedesktop.Application's ActivateAction, as GApplication exports it.
      await gdbusCall(
        desktop,
        APP,
        PATH,
        "org.freedesktop.Application.ActivateAction",
        "quit",
        "[]",
        "{}",
      );
    }
    await waitFor("the instance to end", async () => (await norva("status")).status === 3);
  });
});

describe("against a running instance", () => {
  let app: RunningApp;
  let watcher: Awaited<ReturnType<typeof startFakeWatcher>>;

  beforeAll(async () => {
    watcher = await startFakeWatcher(desktop);
  });
  afterAll(async () => {
    await watcher.stop();
  });

  /** Norva with an empty list (the file's runs share one home), answering on the bus. */
  async function fresh(): Promise<RunningApp> {
    const started = await launch({ automation: true });
    await bothPagesRendered(started);
    await clickButton(started, "Clear all data");
    await clickButton(started, "Yes, Clear All");
    await waitFor("the list cleared", () =>
      started.driver!.execute<boolean>(`return localStorage.getItem("norva-tasks") === "[]";`),
    );
    await waitFor("the instance on the bus", async () => (await norva("status")).status === 0);
    return started;
  }

  const trayLabel = () => itemProperty(desktop, app.pid, "XAyatanaLabel");

  it("each command changes both windows, storage, the tray and the bus state", async () => {
    app = await fresh();

    expect(await norva("add", "  Write report ")).toMatchObject({ status: 0 });
    expect(await norva("add", "Review report")).toMatchObject({ status: 0 });
    expect(await norva("start", "write")).toMatchObject({
      status: 0,
      out: 'Started "Write report".\n',
    });
    await waitFor("both windows and storage to follow", async () => {
      const { seen, stored } = await lists(app);
      return (
        stored.some((t) => t.name === "Write report" && t.isRunning) &&
        ["main", "popup"].every((w) => seen[w]?.some((row) => row.includes("Review report")))
      );
    });
    await waitFor("the tray's label", async () => (await trayLabel()).includes("Write report"));
    expect((await busState()).running?.name).toBe("Write report");

    // Every format of status, each one line; waybar's parsed as waybar parses it.
    const waybar = await norva("status", "--format", "waybar");
    expect(waybar.out.split("\n")).toHaveLength(2);
    const module = JSON.parse(waybar.out) as Record<string, unknown>;
    expect(module).toMatchObject({ class: "running", alt: "running" });
    expect(module.text).toMatch(/^● Write report · \d+:\d\d:\d\d$/);
    const polybar = await norva("status", "--format", "polybar");
    expect(polybar.out).toMatch(/^● Write report · \d+:\d\d:\d\d\n$/);

    expect(await norva("toggle")).toMatchObject({ status: 0, out: 'Paused "Write report".\n' });
    await waitFor("the tray's label to clear", async () => (await trayLabel()) === "");
    expect((await busState()).running).toBeNull();
    expect(await norva("toggle")).toMatchObject({ status: 0, out: 'Started "Write report".\n' });
    expect(await norva("pause")).toMatchObject({ status: 0, out: 'Paused "Write report".\n' });
    expect(await norva("pause")).toMatchObject({ status: 0, out: "No timer is running.\n" });
    expect(await norva("done", "review")).toMatchObject({ status: 0 });
    await waitFor("storage to hold the completion", async () =>
      (await lists(app)).stored.some((t) => t.name === "Review report" && t.completed),
    );
    expect(await norva("open")).toMatchObject({ status: 0 });
    await waitFor("main shown", async () => (await windowByRole(desktop, app.pid, "main"))?.mapped);
  });

  it("refuses bad, ambiguous, over-long and control-character names with their own codes", async () => {
    app = await fresh();
    await norva("add", "Alpha one");
    await norva("add", "Alpha two");
    const cases: [string[], number, string][] = [
      [["start", "nothing"], 5, 'norva: No task today is named "nothing".\n'],
      [
        ["start", "alpha"],
        6,
        'norva: "alpha" matches 2 tasks today: "Alpha one", "Alpha two". Give more of the name.\n',
      ],
      [["add", "x".repeat(501)], 7, "norva: Task name cannot be longer than 500 characters.\n"],
      [["add", "two\nlines"], 7, "norva: Task name cannot contain control characters.\n"],
      [["add", "   "], 7, "norva: Task name cannot be empty.\n"],
      [["add", "alpha ONE"], 7, "norva: A task with this name already exists for this date.\n"],
    ];
    for (const [words, status, err] of cases) {
      expect(await norva(...words)).toEqual({ status, out: "", err });
    }
    const { stored } = await lists(app);
    expect(stored.map((t) => t.name).sort()).toEqual(["Alpha one", "Alpha two"]);
  });

  it("two commands at once both land", async () => {
    app = await fresh();
    const [first, second] = await Promise.all([norva("add", "First"), norva("add", "Second")]);
    expect([first.status, second.status]).toEqual([0, 0]);
    await waitFor("both stored", async () => {
      const names = (await lists(app)).stored.map((t) => t.name);
      return names.includes("First") && names.includes("Second");
    });
  });

  it("status --follow --format waybar prints a JSON line per change", async () => {
    app = await fresh();
    await norva("add", "Followed");
    const follower = spawn(NORVA, ["status", "--follow", "--format", "waybar"], {
      env: desktop.env,
      stdio: ["ignore", "pipe", "pipe"],
    });
    const lines: { text: string; class: string }[] = [];
    createInterface({ input: follower.stdout }).on("line", (line) =>
      lines.push(JSON.parse(line) as { text: string; class: string }),
    );
    try {
      await waitFor("the first line", () => lines.length >= 1);
      expect(lines[0]).toMatchObject({ class: "idle" });
      await norva("start", "Followed");
      // Once a second while it runs: the running time moves from line to line.
      await waitFor(
        "three running lines",
        () => lines.filter((l) => l.class === "running").length >= 3,
      );
      const running = lines.filter((l) => l.class === "running").map((l) => l.text);
      expect(new Set(running).size).toBe(running.length);
      await norva("pause");
      await waitFor("an idle line after the run", () => lines.at(-1)?.class === "idle");
      await app.stop();
      await waitFor("a stopped line when Norva ends", () => lines.at(-1)?.class === "stopped");
    } finally {
      follower.kill();
    }
  });
});
