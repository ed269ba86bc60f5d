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
  /** Shows (raised and focused) or hides the window holding the view, through the probe. */
  setWindow(view: ViewName, state: "show" | "hide"): Promise<void>;
  /**
   * Times one response: arms the view to note when it is visible with `expression` holding and
   * a frame drawn, runs `trigger`, and gives the milliseconds from just before the trigger.
   * Both clocks are this machine's wall clock.
   * `expression` defaults to the view's `drawn`. The view must not be showing it already.
   */
  responseTime(
    view: ViewName,
    trigger: () => Promise<unknown>,
    expression?: string,
  ): Promise<Response>;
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

/**
 * Script that waits until `expression` holds, and with `visible` also until the page is visible
 * (a window that is not mapped has content but nothing on screen), then resolves with whether
 * it held at once ("late": the time found is then an upper bound).
 */
function readyScript(expression: string, visible: boolean) {
  const shown = visible ? `document.visibilityState === "visible" && ` : "";
  return `
    new Promise((settle) => {
      const ready = () => { try { return ${shown}Boolean(${expression}); } catch { return false; } };
      if (ready()) return settle(true);
      const check = () => {
        if (!ready()) return;
        observer.disconnect();
        document.removeEventListener("visibilitychange", check);
        settle(false);
      };
      const observer = new MutationObserver(check);
      observer.observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
      document.addEventListener("visibilitychange", check);
    })`;
}

/**
 * After the page is ready, one frame drawn; a hidden page (the popup at start) draws none, nor
 * does one that another window covers before its frame, which then stops waiting.
 */
const FRAME = `
    if (document.visibilityState === "visible")
      await new Promise((done) => {
        requestAnimationFrame(() => setTimeout(done, 0));
        const hidden = () => document.visibilityState === "hidden" && done();
        document.addEventListener("visibilitychange", hidden);
      });`;

export function drawnScript(expression: string, visible: boolean) {
  return `
    const late = await ${readyScript(expression, visible)};
    ${FRAME}
    return { at: Date.now(), late };`;
}

/**
 * Script that starts watching for the page to be visible with `expression` holding and a frame
 * drawn, keeping the times of each step for SHOWN_SCRIPT; resolves with the state it starts from.
 */
function armScript(expression: string) {
  return `
    const visible = document.visibilityState === "visible";
    let present = false;
    try { present = Boolean(${expression}); } catch {}
    let visibleAt = null;
    const noteVisible = () => {
      if (document.visibilityState !== "visible") return;
      visibleAt = Date.now();
      document.removeEventListener("visibilitychange", noteVisible);
    };
    if (!visible) document.addEventListener("visibilitychange", noteVisible);
    window.__benchShown = (async () => {
      await ${readyScript(expression, true)};
      const readyAt = Date.now();
      ${FRAME}
      return { visibleAt, readyAt, at: Date.now() };
    })();
    return { visible, present };`;
}

const SHOWN_SCRIPT = `return await window.__benchShown;`;

/** Milliseconds from the trigger: to the page's drawn frame, and to the steps before it. */
export interface Response {
  ms: number;
  /** Until the page learnt it is visible; null when it already was (a tab opened in it). */
  visibleMs: number | null;
  /** Until the content was there, before its frame. */
  readyMs: number;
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
        // The main window counts once it is on screen, not when a hidden page has its content.
        drawnScript(program.drawn[view], view === "main"),
        timeoutMs,
      );
      return { ms: result.at - spawnedAt, late: result.late };
    },
    evaluate: (view, body) => probe.evaluate(view, body),
    setWindow: (view, state) => probe.setWindow(view, state),
    async responseTime(view, trigger, expression = program.drawn[view]) {
      const from = await probe.evaluate<{ visible: boolean; present: boolean }>(
        view,
        armScript(expression),
      );
      if (from.visible && from.present) {
        throw new Error(`${program.name} ${view}: already shown before the trigger`);
      }
      const before = Date.now();
      await trigger();
      const shown = await probe.evaluate<{ visibleAt: number | null; readyAt: number; at: number }>(
        view,
        SHOWN_SCRIPT,
        20_000,
      );
      return {
        ms: shown.at - before,
        visibleMs: shown.visibleAt === null ? null : shown.visibleAt - before,
        readyMs: shown.readyAt - before,
      };
    },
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

/** Ends a program as its user would: Norva through its Quit command, the floor by SIGTERM. */
export async function quit(program: ProgramSpec, running: Running): Promise<void> {
  if (program === NORVA) {
    await running
      .evaluate(
        "main",
        `window.webkit.messageHandlers.norva.postMessage({ command: "quit_app", args: {} }); return null;`,
      )
      .catch(() => undefined);
    const code = await Promise.race([running.exited, sleep(5000).then(() => "timeout")]);
    if (code !== "timeout") return;
  }
  await running.kill("SIGTERM");
}
