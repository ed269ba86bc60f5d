// Time away while a timer runs, in the real program under Xvfb: the X session's idle time, and
// a stand-in logind on a private system bus playing a suspend and a screen lock. The threshold's
// minute is one second here (NORVA_TEST_AWAY_SECONDS_PER_MINUTE, read by the tests' build only).
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import {
  desktopForFile,
  sleep,
  waitFor,
  windowByRole,
  windowFacts,
  type RunningApp,
} from "./harness";

const { desktop, launch } = desktopForFile();

/** Five "minutes" of the default threshold, in milliseconds, under the tests' timing. */
const THRESHOLD_MS = 5_000;

interface AwayDetail {
  id: string;
  since: number;
  until: number;
  reason: string;
}

interface Logind {
  output(): string;
  send(line: string): void;
  /** The epoch milliseconds on the first line `<word> <ms>` it printed. */
  instant(word: string): Promise<number>;
}

let systemBus: ChildProcess | undefined;
let logind: ChildProcess | undefined;
let logindOutput = "";
let busDir = "";

function stop(child: ChildProcess | undefined): Promise<void> {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const done = new Promise<void>((r) => child.once("exit", () => r()));
  child.kill("SIGTERM");
  return done;
}

const fakeLogind: Logind = {
  output: () => logindOutput,
  send: (line) => logind!.stdin!.write(`${line}\n`),
  async instant(word) {
    const found = await waitFor(
      `the fake logind to say "${word}"`,
      () => new RegExp(`^${word} (\\d+)$`, "m").exec(logindOutput)?.[1],
    );
    return Number(found);
  },
};

beforeAll(async () => {
  busDir = await mkdtemp(join(tmpdir(), "norva-system-bus-"));
  // A bus of its own stands in for the system bus: anyone may own any name on it.
  systemBus = spawn(
    "dbus-daemon",
    ["--session", "--nofork", "--print-address=1", `--address=unix:path=${join(busDir, "bus")}`],
    { env: desktop.env, stdio: ["ignore", "pipe", "ignore"] },
  );
  const address = await new Promise<string>((resolveAddress) =>
    systemBus!.stdout!.once("data", (d: Buffer) => resolveAddress(d.toString().trim())),
  );
  desktop.env.DBUS_SYSTEM_BUS_ADDRESS = address;
  desktop.env.NORVA_TEST_AWAY_SECONDS_PER_MINUTE = "1";
  logind = spawn(
    "/usr/bin/python3",
    [resolve(import.meta.dirname, "away-fixtures/fake_logind.py")],
    {
      env: desktop.env,
      stdio: ["pipe", "pipe", "pipe"],
    },
  );
  logind.stdout!.on("data", (d: Buffer) => (logindOutput += d.toString()));
  logind.stderr!.on("data", (d: Buffer) => (logindOutput += d.toString()));
  await waitFor("the fake logind", () => logindOutput.includes("ready"), 15_000);
});

// After-hooks run in reverse order: these end before the desktop closes.
afterAll(async () => {
  await stop(logind);
  await stop(systemBus);
  if (busDir) await rm(busDir, { recursive: true, force: true });
});

/** Sends a command through the real bridge, as the page does. */
function invoke(app: RunningApp, command: string, args: Record<string, unknown> = {}) {
  return app.driver!.executeAsync<{ ok: boolean; value: unknown }>(
    `const done = arguments[arguments.length - 1];
     window.webkit.messageHandlers.norva.postMessage({ command: arguments[0], args: arguments[1] })
       .then((value) => done({ ok: true, value }), (e) => done({ ok: false, value: String(e) }));`,
    [command, args],
  );
}

let tasksAdded = 0;
let lastStarted: RunningApp | undefined;

const PAUSE_ALL = `document.querySelectorAll('[aria-label^="Pause timer for"]').forEach((b) => b.click());`;

// The list is kept across the file's programs: a timer left running would be restored by the
// next program and find the user away before its test begins. After-hooks run in reverse
// order: this one before the harness stops the program.
afterEach(async () => {
  const driver = lastStarted?.driver;
  if (driver) {
    await driver.execute(PAUSE_ALL).catch(() => undefined);
    await waitFor("every timer paused in storage", () =>
      driver.execute<boolean>(
        `return !JSON.parse(localStorage.getItem("norva-tasks") ?? "[]").some((t) => t.isRunning);`,
      ),
    ).catch(() => undefined);
  }
  lastStarted = undefined;
});

/**
 * Starts the program with no timer running and a task of its own added through the page, and
 * records each "norva:away" event the main window's page receives. With `running`, the user
 * starts the task's timer with its play button (the pointer moves first: a click is input).
 */
async function startWithTask(running: boolean): Promise<RunningApp> {
  // The user is at the desk: a timer the stored list restores must not find them away.
  await comeBack();
  const app = await launch({ automation: true });
  lastStarted = app;
  const driver = app.driver!;
  await waitFor("the page", () =>
    driver.execute<boolean>(`return !!document.querySelector('[aria-label="Task name"]');`),
  );
  await driver.execute(PAUSE_ALL);
  await waitFor("no timer to run", () =>
    driver.execute<boolean>(`return !document.querySelector('[aria-label^="Pause timer for"]');`),
  );
  const task = `Write report ${++tasksAdded}`;
  await driver.execute(
    `const field = document.querySelector('[aria-label="Task name"]');
     const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     setValue.call(field, arguments[0]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    [task],
  );
  await driver.execute(`document.querySelector('[aria-label="Task name"]').form.requestSubmit();`);
  const play = `[aria-label="Play timer for ${task}"]`;
  await waitFor("the new task's play button", () =>
    driver.execute<boolean>(`return !!document.querySelector(arguments[0]);`, [play]),
  );
  await driver.execute(
    `window.awayEvents = [];
     window.addEventListener("norva:away", (e) => window.awayEvents.push(e.detail));`,
  );
  if (running) {
    await comeBack();
    // The list may be drawn anew (the popup's store saw the new task) between finding the
    // button and clicking it: click again until the timer runs.
    await waitFor("the timer to run", () =>
      driver.execute<boolean>(
        `if (document.querySelector(arguments[1])) return true;
         document.querySelector(arguments[0])?.click();
         return !!document.querySelector(arguments[1]);`,
        [play, `[aria-label="Pause timer for ${task}"]`],
      ),
    );
  }
  return app;
}

function awayEvents(app: RunningApp): Promise<AwayDetail[]> {
  return app.driver!.execute<AwayDetail[]>(`return window.awayEvents;`);
}

/** Hides main the way a user closes it; the key press is the user's last input. */
async function closeMain(app: RunningApp): Promise<number> {
  const main = await waitFor("main to be mapped", async () => {
    const w = await windowByRole(desktop, app.pid, "main");
    return w?.mapped && w;
  });
  await desktop.x("xdotool", ["windowactivate", "--sync", main.id, "key", "alt+F4"]);
  const left = Date.now();
  await waitFor("main to be hidden", async () => {
    const w = await windowByRole(desktop, app.pid, "main");
    return w !== undefined && !w.mapped;
  });
  return left;
}

async function mainShownAndFocused(app: RunningApp): Promise<boolean> {
  const w = await windowByRole(desktop, app.pid, "main");
  return !!w?.mapped && (await windowFacts(desktop, w.id)).active;
}

async function explain(app: RunningApp, error: unknown): Promise<never> {
  const w = await windowByRole(desktop, app.pid, "main");
  const facts = w && (await windowFacts(desktop, w.id));
  const events = await awayEvents(app).catch((e: unknown) => String(e));
  throw new Error(
    `${String(error)}\nmain: ${JSON.stringify({ w, facts })}\nevents: ${JSON.stringify(events)}` +
      `\nlogind: ${logindOutput}\nprogram: ${app.output()}`,
  );
}

/** The user comes back: the pointer moves. */
async function comeBack(): Promise<number> {
  const back = Date.now();
  await desktop.x("xdotool", ["mousemove", "400", "300", "mousemove", "420", "310"]);
  return back;
}

describe("time away while a timer runs", () => {
  it("asks in main, shown and focused, once the user is back from an idle spell", async () => {
    const app = await startWithTask(true);
    const left = await closeMain(app);
    await sleep(THRESHOLD_MS + 3_000);
    // Still away: nothing is asked yet.
    expect(await awayEvents(app)).toEqual([]);
    expect((await windowByRole(desktop, app.pid, "main"))?.mapped).toBe(false);

    const back = await comeBack();
    await waitFor("main to be shown and focused", () => mainShownAndFocused(app), 10_000).catch(
      (error: unknown) => explain(app, error),
    );
    const [event, ...more] = await waitFor("the away event", async () => {
      const events = await awayEvents(app);
      return events.length > 0 && events;
    });
    expect(more).toEqual([]);
    expect(event!.reason).toBe("idle");
    expect(event!.id).toEqual(expect.any(String));
    // From the last key press to the pointer's move, each read within a poll or so.
    expect(Math.abs(event!.since - left)).toBeLessThan(1_000);
    expect(event!.until - back).toBeGreaterThan(-500);
    expect(event!.until - back).toBeLessThan(1_500);
    expect(event!.until - event!.since).toBeGreaterThanOrEqual(THRESHOLD_MS);
    await desktop.screenshot("away-idle-back");

    // Being back and active asks nothing more.
    await comeBack();
    await sleep(1_500);
    expect(await awayEvents(app)).toHaveLength(1);
  });

  it("asks nothing when no timer runs, when the threshold is off, or for a short spell", async () => {
    const idle = await startWithTask(false);
    await closeMain(idle);
    await sleep(THRESHOLD_MS + 2_000);
    await comeBack();
    await sleep(2_000);
    expect(await awayEvents(idle)).toEqual([]);
    expect((await windowByRole(desktop, idle.pid, "main"))?.mapped).toBe(false);
    await idle.stop();

    const running = await startWithTask(true);
    // The threshold's offered values only.
    for (const minutes of [7, "5", -1]) {
      const refused = await invoke(running, "set_away_threshold", { minutes });
      expect(refused.ok).toBe(false);
      expect(String(refused.value)).toMatch(/minutes.*set_away_threshold/);
    }
    expect(await invoke(running, "set_away_threshold", { minutes: 10 })).toEqual({
      ok: true,
      value: null,
    });
    await closeMain(running);
    await sleep(THRESHOLD_MS + 2_000); // past 5 "minutes", short of 10
    await comeBack();
    await sleep(2_000);
    expect(await invoke(running, "set_away_threshold", { minutes: 0 })).toEqual({
      ok: true,
      value: null,
    });
    await sleep(THRESHOLD_MS + 2_000);
    await comeBack();
    await sleep(2_000);
    expect(await awayEvents(running)).toEqual([]);
  });

  it("asks after a suspend, from the moment before it to the resume", async () => {
    logindOutput = "";
    const app = await startWithTask(true);
    await waitFor("the sleep inhibitor", () =>
      /^inhibited Norva delay$/m.test(fakeLogind.output()),
    );
    await closeMain(app);
    logindOutput = "";
    fakeLogind.send("sleep 6");
    const asleep = await fakeLogind.instant("sleeping");
    // The program lets the system sleep once it has read the moment.
    await waitFor("the inhibitor's release", () => fakeLogind.output().includes("released"), 5_000);
    const awake = await fakeLogind.instant("awake");
    await waitFor("main to be shown and focused", () => mainShownAndFocused(app), 10_000).catch(
      (error: unknown) => explain(app, error),
    );
    const events = await waitFor("the away event", async () => {
      const seen = await awayEvents(app);
      return seen.length > 0 && seen;
    });
    expect(events, JSON.stringify({ events, asleep, awake })).toHaveLength(1);
    expect(events[0]!.reason).toBe("sleep");
    expect(Math.abs(events[0]!.since - asleep)).toBeLessThan(500);
    expect(Math.abs(events[0]!.until - awake)).toBeLessThan(500);
    // It asks for the next sleep's delay again.
    await waitFor("a new inhibitor", () => /^inhibited Norva delay$/m.test(fakeLogind.output()));
    await desktop.screenshot("away-sleep-resumed");
  });

  it("asks after a locked screen, from the lock to the unlock", async () => {
    logindOutput = "";
    const app = await startWithTask(true);
    await waitFor("the program to watch logind", () => fakeLogind.output().includes("inhibited"));
    await closeMain(app);
    logindOutput = "";
    fakeLogind.send("lock 6");
    const locked = await fakeLogind.instant("locked");
    const unlocked = await fakeLogind.instant("unlocked");
    await waitFor("main to be shown and focused", () => mainShownAndFocused(app), 10_000).catch(
      (error: unknown) => explain(app, error),
    );
    const [event] = await waitFor("the away event", async () => {
      const seen = await awayEvents(app);
      return seen.length > 0 && seen;
    });
    expect(event!.reason).toBe("locked");
    expect(Math.abs(event!.since - locked)).toBeLessThan(500);
    expect(Math.abs(event!.until - unlocked)).toBeLessThan(500);
  });
});

describe("a screen-lock signal", () => {
  let saver: ChildProcess | undefined;
  let saverOutput = "";

  afterEach(async () => {
    await stop(saver);
    saver = undefined;
  });

  /** The user keeps working (the pointer moves) for `ms`. */
  async function stayActive(ms: number) {
    const until = Date.now() + ms;
    while (Date.now() < until) {
      await comeBack();
      await sleep(500);
    }
  }

  /** The screen saver's owner sends ActiveChanged at its path; answers when it did. */
  async function ownerSends(active: boolean): Promise<number> {
    const seen = saverOutput.length;
    saver!.stdin!.write(`active ${active}\n`);
    const line = await waitFor(
      "the screen saver's signal",
      () =>
        /^active \S+ \/org\/freedesktop\/ScreenSaver (\d+)$/m.exec(saverOutput.slice(seen))?.[1],
    );
    return Number(line);
  }

  /** ActiveChanged as anyone else can send it: not the name's owner, or not at its path. */
  async function othersSend(active: boolean) {
    const emit = (path: string, signal: string) =>
      desktop.x("gdbus", [
        "emit",
        "--session",
        "--object-path",
        path,
        "--signal",
        signal,
        String(active),
      ]);
    await emit("/x", "org.freedesktop.ScreenSaver.ActiveChanged");
    await emit("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver.ActiveChanged");
    await emit("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver.ActiveChanged");
    // The owner itself, at a path that is not the service's.
    const seen = saverOutput.length;
    saver!.stdin!.write(`active ${active} /x\n`);
    await waitFor("the owner's signal at /x", () => saverOutput.slice(seen).includes(" /x "));
  }

  it("is taken only from the screen saver's owner, at its path", async () => {
    saverOutput = "";
    saver = spawn(
      "/usr/bin/python3",
      [resolve(import.meta.dirname, "away-fixtures/fake_screensaver.py")],
      {
        env: desktop.env,
        stdio: ["pipe", "pipe", "pipe"],
      },
    );
    saver.stdout!.on("data", (d: Buffer) => (saverOutput += d.toString()));
    saver.stderr!.on("data", (d: Buffer) => (saverOutput += d.toString()));
    await waitFor("the fake screen saver", () => saverOutput.includes("ready"), 15_000);

    const app = await startWithTask(true);
    await closeMain(app);
    // A lock and an unlock past the threshold from anyone else: no absence, the user worked on.
    await othersSend(true);
    await stayActive(THRESHOLD_MS + 1_000);
    await othersSend(false);
    // The screen saver's own lock and unlock.
    const locked = await ownerSends(true);
    await stayActive(THRESHOLD_MS + 1_000);
    const unlocked = await ownerSends(false);

    const events = await waitFor("the away event", async () => {
      const seen = await awayEvents(app);
      return seen.some((e) => Math.abs(e.until - unlocked) < 1_000) && seen;
    }).catch((error: unknown) => explain(app, error));
    expect(events, JSON.stringify({ events, locked, unlocked, saver: saverOutput })).toHaveLength(
      1,
    );
    expect(events[0]!.reason).toBe("locked");
    expect(Math.abs(events[0]!.since - locked)).toBeLessThan(500);
    expect(Math.abs(events[0]!.until - unlocked)).toBeLessThan(500);
  });
});
