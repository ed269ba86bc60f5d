// A private X display for whole-program runs: Xvfb with openbox (focus, stacking) and a panel
// that hosts tray icons, so Norva's tray item has somewhere to live as on a desktop.
import { execFile, spawn, type ChildProcess } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { setTimeout as sleep } from "node:timers/promises";
import { promisify } from "node:util";
import { REPO } from "./program";

const run = promisify(execFile);

export interface Desktop {
  display: string;
  /** Runs an X tool (xdotool, xwininfo, xprop) against this display; gives its output. */
  x(command: string, args: string[]): Promise<string>;
  /** Centre of the tray icon the process `pid` put in tint2, once the tray has laid it out. */
  trayIcon(pid: number, timeoutMs?: number): Promise<{ x: number; y: number }>;
  /** Puts the pointer at a point of the screen, ahead of a timed click. */
  moveTo(at: { x: number; y: number }): Promise<void>;
  /** A left click where the pointer is; resolves once the X server has it. */
  click(): Promise<void>;
  stop(): Promise<void>;
}

async function waitFor(check: () => boolean, what: string, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

async function stopChild(child: ChildProcess) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once("exit", resolve));
  child.kill("SIGTERM");
  await Promise.race([exited, sleep(3000)]);
  if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
}

/** Starts Xvfb on the first free display from `first`, then the window manager and tray host. */
export async function startDesktop(first = 140): Promise<Desktop> {
  let number = first;
  while (existsSync(`/tmp/.X11-unix/X${number}`) || existsSync(`/tmp/.X${number}-lock`)) number++;
  const display = `:${number}`;
  const xvfb = spawn("Xvfb", [display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"], {
    stdio: "ignore",
  });
  await waitFor(() => existsSync(`/tmp/.X11-unix/X${number}`), `Xvfb on ${display}`);
  const env = { ...process.env, DISPLAY: display };
  const helpers = [spawn("openbox", [], { env, stdio: "ignore" })];
  // tint2 hosts XEmbed tray icons; without any tray host Norva has no tray to put its item in.
  helpers.push(spawn("tint2", [], { env, stdio: "ignore" }));
  await sleep(500);
  const x = async (command: string, args: string[]) => (await run(command, args, { env })).stdout;
  const pointer = startPointer(env);
  helpers.push(pointer.child);
  return {
    display,
    x,
    async trayIcon(pid, timeoutMs = 10_000) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const found = await embeddedIcon(x, pid);
        if (found) return found;
        if (Date.now() > deadline) throw new Error(`no tray icon of process ${pid} in tint2`);
        await sleep(100);
      }
    },
    moveTo: (at) => pointer.send(`move ${at.x} ${at.y}`),
    click: () => pointer.send("click"),
    async stop() {
      for (const helper of helpers.reverse()) await stopChild(helper);
      await stopChild(xvfb);
    },
  };
}

/** The benchmark's own pointer program (click/click.cpp), kept running for the whole run. */
function startPointer(env: NodeJS.ProcessEnv) {
  const child = spawn(join(REPO, "build/bench/norva-click"), [], {
    env,
    stdio: ["pipe", "pipe", "inherit"],
  });
  const waiting: { done: () => void; fail: (error: Error) => void }[] = [];
  createInterface({ input: child.stdout }).on("line", (line) => {
    const next = waiting.shift();
    if (line === "ok") next?.done();
    else next?.fail(new Error(`norva-click: ${line}`));
  });
  child.once("exit", (code) => {
    for (const next of waiting.splice(0)) next.fail(new Error(`norva-click exited (${code})`));
  });
  return {
    child,
    send: (command: string) =>
      new Promise<void>((done, fail) => {
        waiting.push({ done, fail });
        child.stdin.write(command + "\n");
      }),
  };
}

/**
 * The icon window the X11 tray embedded: the program's only small mapped window without a
 * role (its main window and popup carry roles). Right after embedding it reads 1 x 1.
 */
async function embeddedIcon(x: Desktop["x"], pid: number) {
  let ids: string[];
  try {
    ids = (await x("xdotool", ["search", "--pid", String(pid)])).split(/\s+/).filter(Boolean);
  } catch {
    return undefined; // xdotool exits 1 when nothing matches
  }
  for (const id of ids) {
    try {
      const info = await x("xwininfo", ["-id", id]);
      const role = await x("xprop", ["-id", id, "WM_WINDOW_ROLE"]);
      const num = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
      const [left, top, width, height] = [
        num("Absolute upper-left X"),
        num("Absolute upper-left Y"),
        num("Width"),
        num("Height"),
      ];
      if (!/Map State:\s+IsViewable/.test(info) || role.includes("WM_WINDOW_ROLE(STRING)"))
        continue;
      if (width > 1 && height > 1 && width <= 64 && height <= 64) {
        return { x: Math.round(left + width / 2), y: Math.round(top + height / 2) };
      }
    } catch {
      // The window went away between the search and the query.
    }
  }
  return undefined;
}
