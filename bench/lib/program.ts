// Starts Norva or the floor on a private desktop with the probe preloaded, each in a home of its
// own so their stored data never mixes with the user's or with each other's.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { connectProbe, type ProbeClient, type ViewName } from "./probe-client";

export const REPO = resolve(import.meta.dirname, "../..");
export const PROBE_LIBRARY = join(REPO, "build/bench/libnorva-probe.so");

export interface ProgramSpec {
  name: string;
  executable: string;
  /** A script expression, true once the window's page shows what it is for. */
  drawn: Record<ViewName, string>;
}

export const FLOOR: ProgramSpec = {
  name: "floor",
  executable: join(REPO, "build/bench/norva-floor"),
  drawn: {
    main: `document.getElementById("tick")?.textContent !== ""`,
    popup: `document.getElementById("tick")?.textContent !== ""`,
  },
};

export const NORVA: ProgramSpec = {
  name: "Norva",
  executable: join(process.env.NORVA_BUILD_DIR ?? join(REPO, "build/host"), "norva"),
  drawn: {
    // The task list on screen; the bench seeds today's tasks so it is never the empty state.
    main: `document.querySelector('[aria-label="Pending tasks"] li') !== null`,
    popup: `document.querySelector('#root button') !== null`,
  },
};

export interface Running {
  pid: number;
  child: ChildProcess;
  probe: ProbeClient;
  /** Date.now() just before the process was spawned. */
  spawnedAt: number;
  exited: Promise<number | null>;
  /** Milliseconds from spawn until the view's page has drawn (next frame after `drawn`). */
  drawnAfter(view: ViewName, timeoutMs?: number): Promise<{ ms: number; late: boolean }>;
  evaluate<T = unknown>(view: ViewName, body: string): Promise<T>;
  kill(signal?: NodeJS.Signals): Promise<number | null>;
}

/** A home for one program: HOME and the XDG folders all inside one temporary folder. */
export function makeHome(label: string) {
  const home = mkdtempSync(join(tmpdir(), `norva-bench-${label}-`));
  for (const sub of [".local/share", ".cache", ".config", "runtime"]) {
    mkdirSync(join(home, sub), { recursive: true, mode: 0o700 });
  }
  return {
    path: home,
    env: {
      HOME: home,
      XDG_DATA_HOME: join(home, ".local/share"),
      XDG_CACHE_HOME: join(home, ".cache"),
      XDG_CONFIG_HOME: join(home, ".config"),
      XDG_RUNTIME_DIR: join(home, "runtime"),
    },
    remove: () => rmSync(home, { recursive: true, force: true }),
  };
}

export function drawnScript(expression: string) {
  return `
    const ready = () => { try { return Boolean(${expression}); } catch { return false; } };
    // Late: it was drawn before this script could look; the time is then an upper bound.
    const late = ready();
    if (!late) {
      await new Promise((done) => {
        const observer = new MutationObserver(() => { if (ready()) { observer.disconnect(); done(); } });
        observer.observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
      });
    }
    // A hidden window (the popup) draws no frames; its page is ready once the content is there.
    if (document.visibilityState === "visible")
      await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    return { at: Date.now(), late };`;
}

export async function launch(
  program: ProgramSpec,
  display: string,
  homeEnv: Record<string, string>,
): Promise<Running> {
  const socket = join(homeEnv.XDG_RUNTIME_DIR!, `probe-${process.pid}-${Date.now()}.sock`);
  const env = {
    ...process.env,
    ...homeEnv,
    DISPLAY: display,
    GDK_BACKEND: "x11",
    NO_AT_BRIDGE: "1",
    LD_PRELOAD: PROBE_LIBRARY,
    NORVA_PROBE_SOCKET: socket,
  };
  const spawnedAt = Date.now();
  const child = spawn(program.executable, [], { env, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  child.stderr?.on("data", (chunk: Buffer) => (stderr += chunk.toString()));
  const exited = new Promise<number | null>((done) => child.once("exit", (code) => done(code)));
  const probe = await connectProbe(socket).catch((error: unknown) => {
    child.kill("SIGKILL");
    throw new Error(`${program.name} did not start its probe: ${String(error)}\n${stderr}`);
  });
  return {
    pid: child.pid!,
    child,
    probe,
    spawnedAt,
    exited,
    async drawnAfter(view, timeoutMs = 60_000) {
      const result = await probe.evaluate<{ at: number; late: boolean }>(
        view,
        drawnScript(program.drawn[view]),
        timeoutMs,
      );
      return { ms: result.at - spawnedAt, late: result.late };
    },
    evaluate: (view, body) => probe.evaluate(view, body),
    async kill(signal = "SIGTERM") {
      probe.close();
      if (child.exitCode === null && child.signalCode === null) child.kill(signal);
      const code = await Promise.race([exited, sleep(5000).then(() => undefined)]);
      if (code === undefined) {
        child.kill("SIGKILL");
        return exited;
      }
      return code;
    },
  };
}
