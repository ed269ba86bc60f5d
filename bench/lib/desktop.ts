// A private X display for whole-program runs: Xvfb with openbox (focus, stacking) and a panel
// that hosts tray icons, so Norva's tray item has somewhere to live as on a desktop.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";

export interface Desktop {
  display: string;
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
  return {
    display,
    async stop() {
      for (const helper of helpers.reverse()) await stopChild(helper);
      await stopChild(xvfb);
    },
  };
}
