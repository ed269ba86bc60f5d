// Runs the real Norva executable on a private X display (Xvfb + openbox) with a private
// session bus and a throw-away HOME, and lets tests look at its windows and drive its
// web views through WebKit's own WebDriver.
import { spawn, execFile, type ChildProcess } from "node:child_process";
import { mkdtemp, mkdir, rm } from "node:fs/promises";
import { existsSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { afterAll, afterEach, beforeAll, onTestFinished } from "vitest";

const run = promisify(execFile);
const X_COMMAND_LIMIT_MS = 20_000;

export const BUILD_DIR =
  process.env.NORVA_BUILD_DIR ?? resolve(import.meta.dirname, "../../build/host");
export const NORVA = join(BUILD_DIR, "norva");
// The same program with WebKit automation allowed; built only for tests.
export const NORVA_AUTOMATION = join(BUILD_DIR, "norva-automation");

export interface Desktop {
  display: string;
  home: string;
  env: NodeJS.ProcessEnv;
  /** Runs an X tool (xdotool, xwininfo, xprop, import) against this display. */
  x(command: string, args: string[]): Promise<string>;
  screenshot(name: string): Promise<string>;
  close(): Promise<void>;
}

export interface XWindow {
  id: string;
  role: string;
  name: string;
  width: number;
  height: number;
  mapped: boolean;
}

export interface RunningApp {
  process: ChildProcess;
  pid: number;
  /** Resolves with the exit status (or the signal's name) once the process ends. */
  exited: Promise<number | string>;
  output(): string;
  /** Set when started with `automation`. */
  driver?: WebDriver;
  stop(): Promise<void>;
}

const children = new Set<ChildProcess>();

/**
 * A GTK or GLib critical is a programming error in the program (or a library it drives wrongly),
 * printed and then survived: any in a program's output fails the test that started it.
 */
const CRITICAL = /^.*\b(?:Gtk|Gdk|GLib|GLib-GObject|GLib-GIO)-CRITICAL\b.*$/gm;

/** Every program started, with how many of its critical lines were reported already. */
const started = new Map<RunningApp, number>();

/** The critical lines `app` printed since the last check, as an error naming them. */
function newCriticals(app: RunningApp): Error | undefined {
  const lines = app.output().match(CRITICAL) ?? [];
  const reported = started.get(app) ?? 0;
  if (lines.length <= reported) return undefined;
  started.set(app, lines.length);
  return new Error(
    `the program (pid ${app.pid}) printed ${lines.length - reported === 1 ? "a critical" : "criticals"}:\n` +
      lines.slice(reported).join("\n"),
  );
}

/** Checks a program when the test that started it has finished, or else when the file ends. */
function watchForCriticals(app: RunningApp) {
  started.set(app, 0);
  try {
    // After the test's after-hooks, which stop the programs they started.
    onTestFinished(() => {
      const error = newCriticals(app);
      if (error) throw error;
    });
  } catch {
    // Started outside a test (a beforeAll): killEverything checks it when the file ends.
  }
}

function track(child: ChildProcess): ChildProcess {
  children.add(child);
  child.once("exit", () => children.delete(child));
  return child;
}

function exitOf(child: ChildProcess): Promise<number | string> {
  return new Promise((resolvePromise) => {
    if (child.exitCode !== null) return resolvePromise(child.exitCode);
    if (child.signalCode !== null) return resolvePromise(child.signalCode);
    child.once("exit", (code, signal) => resolvePromise(code ?? signal ?? "unknown"));
  });
}

async function kill(child: ChildProcess, timeoutMs = 5000): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const done = exitOf(child);
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), timeoutMs);
  await done;
  clearTimeout(timer);
}

export function sleep(ms: number): Promise<void> {
  return new Promise((r) => setTimeout(r, ms));
}

/** Polls `probe` until it returns a value that is not undefined/false. */
export async function waitFor<T>(
  what: string,
  probe: () => Promise<T | undefined | false> | T | undefined | false,
  timeoutMs = 30_000,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let lastError: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== false) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      const cause = lastError instanceof Error ? lastError.message : JSON.stringify(lastError);
      throw new Error(`timed out waiting for ${what}${lastError ? `: ${cause}` : ""}`);
    }
    await sleep(200);
  }
}

export async function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => resolvePort(port));
    });
  });
}

function readLine(stream: NodeJS.ReadableStream, what: string): Promise<string> {
  return new Promise((resolveLine, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error(`no ${what} within 15 s`)), 15_000);
    stream.on("data", (chunk: Buffer) => {
      text += chunk.toString();
      const newline = text.indexOf("\n");
      if (newline >= 0) {
        clearTimeout(timer);
        resolveLine(text.slice(0, newline).trim());
      }
    });
  });
}

/**
 * GTK's drag-and-drop support wakes the document portal, which mounts a FUSE file system at
 * $XDG_RUNTIME_DIR/doc; unmount it lazily so the desktop's folders can be removed.
 */
async function releaseRuntimeMounts(runtime: string): Promise<void> {
  const doc = join(runtime, "doc");
  for (const tool of ["fusermount3", "fusermount"]) {
    try {
      await run(tool, ["-uz", doc]);
      return;
    } catch {
      // not mounted, or this tool is missing: try the next
    }
  }
}

/** Xvfb on a free display, openbox for focus, a private dbus-daemon, a temporary HOME. */
export async function startDesktop(): Promise<Desktop> {
  const root = await mkdtemp(join(tmpdir(), "norva-app-"));
  const home = join(root, "home");
  const runtime = join(root, "runtime");
  await mkdir(home, { recursive: true });
  await mkdir(runtime, { recursive: true, mode: 0o700 });
  const owned: ChildProcess[] = [];
  const closeAll = async () => {
    await releaseRuntimeMounts(runtime);
    for (const child of owned.reverse()) await kill(child);
    await rm(root, { recursive: true, force: true });
  };

  try {
    // -displayfd picks a free display number and writes it to fd 3.
    const xvfb = track(
      spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], {
        stdio: ["ignore", "ignore", "ignore", "pipe"],
      }),
    );
    owned.push(xvfb);
    const display = `:${await readLine(xvfb.stdio[3] as NodeJS.ReadableStream, "display number")}`;

    const env: NodeJS.ProcessEnv = {
      PATH: process.env.PATH,
      LANG: "C.UTF-8",
      DISPLAY: display,
      HOME: home,
      XDG_CONFIG_HOME: join(home, ".config"),
      XDG_DATA_HOME: join(home, ".local/share"),
      XDG_CACHE_HOME: join(home, ".cache"),
      XDG_RUNTIME_DIR: runtime,
      GDK_BACKEND: "x11",
      // Accessibility helpers would otherwise be started on the bus and outlive the test.
      NO_AT_BRIDGE: "1",
    };

    const bus = track(
      spawn(
        "dbus-daemon",
        ["--session", "--nofork", "--print-address=1", `--address=unix:path=${join(root, "bus")}`],
        { env, stdio: ["ignore", "pipe", "ignore"] },
      ),
    );
    owned.push(bus);
    env.DBUS_SESSION_BUS_ADDRESS = await readLine(bus.stdout!, "bus address");

    const wm = track(spawn("openbox", ["--sm-disable"], { env, stdio: "ignore" }));
    owned.push(wm);

    // A time limit turns a command that waits for ever (say, `xdotool --sync` on a window that
    // never becomes active) into an error that names it, instead of a test's time-out.
    const x = async (command: string, args: string[]) => {
      try {
        return (await run(command, args, { env, timeout: X_COMMAND_LIMIT_MS })).stdout;
      } catch (error) {
        if ((error as { killed?: boolean }).killed) {
          throw new Error(
            `${command} ${args.join(" ")} did not end within ${X_COMMAND_LIMIT_MS} ms`,
            { cause: error },
          );
        }
        throw error;
      }
    };
    // openbox is ready once it owns the root window's supporting-WM property.
    await waitFor("openbox", async () =>
      (await x("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"])).includes("window id"),
    );

    let shots = 0;
    return {
      display,
      home,
      env,
      x,
      async screenshot(name) {
        const dir = resolve(import.meta.dirname, "../../build/test-results/screenshots");
        await mkdir(dir, { recursive: true });
        const file = join(dir, `${String(++shots).padStart(2, "0")}-${name}.png`);
        await x("import", ["-window", "root", file]);
        return file;
      },
      close: closeAll,
    };
  } catch (error) {
    await closeAll();
    throw error;
  }
}

/** Every X window owned by `pid`, mapped or not. */
export async function windowsOf(desktop: Desktop, pid: number): Promise<XWindow[]> {
  const ids = await searchByPid(desktop, pid);
  const windows: XWindow[] = [];
  for (const id of ids) {
    try {
      const info = await desktop.x("xwininfo", ["-id", id]);
      const props = await desktop.x("xprop", ["-id", id, "WM_WINDOW_ROLE", "WM_NAME"]);
      const num = (label: string) => Number(new RegExp(`${label}:\\s+(\\d+)`).exec(info)?.[1]);
      windows.push({
        id,
        role: /WM_WINDOW_ROLE\(STRING\) = "([^"]*)"/.exec(props)?.[1] ?? "",
        name: /WM_NAME\([A-Z_0-9]+\) = "([^"]*)"/.exec(props)?.[1] ?? "",
        width: num("Width"),
        height: num("Height"),
        mapped: /Map State:\s+IsViewable/.test(info),
      });
    } catch {
      // The window went away between the search and the query.
    }
  }
  return windows;
}

/**
 * The ids of `pid`'s windows. xdotool exits 1 both when nothing matches and when a window goes
 * away while it walks the tree (a closing program's; Xlib reports BadWindow on stderr), so the
 * walk is repeated on an X error rather than taken for "no windows".
 */
async function searchByPid(desktop: Desktop, pid: number): Promise<string[]> {
  for (let attempt = 1; ; attempt++) {
    try {
      return (await desktop.x("xdotool", ["search", "--pid", String(pid)]))
        .split(/\s+/)
        .filter(Boolean);
    } catch (error) {
      const { stderr } = error as { stderr?: string };
      if (!stderr?.includes("X Error")) return [];
      if (attempt === 5) throw error;
    }
  }
}

/** What the window manager was told about a window, as xprop reads it. */
export interface WindowFacts {
  /** _NET_WM_STATE atoms without their prefix: "ABOVE", "SKIP_TASKBAR", … */
  states: string[];
  /** Frame widths left, right, top, bottom; all 0 for an undecorated window. */
  frame: number[];
  minSize?: [number, number];
  maxSize?: [number, number];
  /** Sizes of the icons in _NET_WM_ICON, as "32x32". */
  icons: string[];
  /** Whether it is the window manager's active (focused) window. */
  active: boolean;
}

export async function windowFacts(desktop: Desktop, id: string): Promise<WindowFacts> {
  const props = await desktop.x("xprop", [
    "-id",
    id,
    "_NET_WM_STATE",
    "_NET_FRAME_EXTENTS",
    "WM_NORMAL_HINTS",
    "_NET_WM_ICON",
  ]);
  const root = await desktop.x("xprop", ["-root", "_NET_ACTIVE_WINDOW"]);
  const size = (kind: string): [number, number] | undefined => {
    const m = new RegExp(`program specified ${kind} size: (\\d+) by (\\d+)`).exec(props);
    return m ? [Number(m[1]), Number(m[2])] : undefined;
  };
  const active = /window id # (0x[0-9a-f]+)/i.exec(root)?.[1];
  return {
    states: [...props.matchAll(/_NET_WM_STATE_([A-Z_]+)/g)].map((m) => m[1]!),
    frame: (/_NET_FRAME_EXTENTS\(CARDINAL\) = ([\d, ]+)/.exec(props)?.[1] ?? "")
      .split(",")
      .filter((v) => v.trim())
      .map(Number),
    minSize: size("minimum"),
    maxSize: size("maximum"),
    icons: [...props.matchAll(/Icon \((\d+) x (\d+)\)/g)].map((m) => `${m[1]}x${m[2]}`),
    active: active !== undefined && Number(active) === Number(id),
  };
}

/** The window that carries a role (GTK sets WM_WINDOW_ROLE from gtk_window_set_role). */
export async function windowByRole(desktop: Desktop, pid: number, role: string) {
  return (await windowsOf(desktop, pid)).find((w) => w.role === role);
}

/** Starts Norva; with `automation`, also connects a WebDriver session to its main view. */
export interface StartOptions {
  automation?: boolean;
  executable?: string;
  /** Command-line arguments after the program's name. */
  args?: string[];
  /** Added to the desktop's environment. */
  env?: NodeJS.ProcessEnv;
}

export async function startApp(desktop: Desktop, options: StartOptions = {}): Promise<RunningApp> {
  const executable = options.executable ?? (options.automation ? NORVA_AUTOMATION : NORVA);
  if (!existsSync(executable)) throw new Error(`${executable} is missing; run scripts/build.sh`);
  const env = { ...desktop.env, ...options.env };
  let inspectorPort = 0;
  if (options.automation) {
    inspectorPort = await freePort();
    env.WEBKIT_INSPECTOR_SERVER = `127.0.0.1:${inspectorPort}`;
  }
  const child = track(
    spawn(executable, options.args ?? [], { env, stdio: ["ignore", "pipe", "pipe"] }),
  );
  let output = "";
  child.stdout!.on("data", (d: Buffer) => (output += d.toString()));
  child.stderr!.on("data", (d: Buffer) => (output += d.toString()));
  const app: RunningApp = {
    process: child,
    pid: child.pid!,
    exited: exitOf(child),
    output: () => output,
    async stop() {
      await app.driver?.close();
      await kill(child);
    },
  };
  watchForCriticals(app);
  if (options.automation) {
    try {
      app.driver = await WebDriver.connect(desktop, inspectorPort);
    } catch (error) {
      await app.stop();
      throw new Error(`${String(error)}\n--- app output ---\n${output}`, { cause: error });
    }
  }
  return app;
}

export interface FileDesktop {
  /** Started before the file's first test, closed after its last. */
  desktop: Desktop;
  /** Starts Norva on the desktop; it is stopped after the test that started it. */
  launch: (options?: StartOptions) => Promise<RunningApp>;
}

/** One desktop for a whole test file, with the hooks that start it, stop programs and close it. */
export function desktopForFile(): FileDesktop {
  let desktop: Desktop | undefined;
  const running: RunningApp[] = [];
  beforeAll(async () => {
    desktop = await startDesktop();
  });
  afterEach(async () => {
    for (const app of running.splice(0)) await app.stop();
  });
  afterAll(async () => {
    await desktop?.close();
    await killEverything();
  });
  const started = () => {
    if (!desktop) throw new Error("the desktop starts before the file's first test");
    return desktop;
  };
  return {
    // Stands for the desktop the hooks start, so that a file can hold it from the outset.
    desktop: {
      get display() {
        return started().display;
      },
      get home() {
        return started().home;
      },
      get env() {
        return started().env;
      },
      x: (command, args) => started().x(command, args),
      screenshot: (name) => started().screenshot(name),
      close: () => started().close(),
    },
    launch: async (options = {}) => {
      const app = await startApp(started(), options);
      running.push(app);
      return app;
    },
  };
}

/**
 * Waits until both windows' pages have rendered (the popup's loads after main's has drawn),
 * and leaves the driver on main's.
 */
export async function bothPagesRendered(app: RunningApp): Promise<void> {
  const driver = app.driver!;
  const rendered = () =>
    driver.execute<boolean>(`return document.getElementById("root")?.childElementCount > 0;`);
  await waitFor("both pages to render", async () => {
    const seen = new Set<string>();
    for (const handle of await driver.handles()) {
      await driver.switchTo(handle);
      const url = await driver.url();
      if (await rendered()) seen.add(url.includes("mode=popup") ? "popup" : "main");
    }
    return seen.size === 2;
  });
  for (const handle of await driver.handles()) {
    await driver.switchTo(handle);
    if (!(await driver.url()).includes("mode=popup")) return;
  }
}

/** A W3C WebDriver session on WebKitWebDriver attached to an already running program. */
export class WebDriver {
  private constructor(
    private readonly driver: ChildProcess,
    private readonly base: string,
  ) {}

  static async connect(desktop: Desktop, inspectorPort: number): Promise<WebDriver> {
    const port = await freePort();
    const driver = track(
      spawn("WebKitWebDriver", [`--port=${port}`, `--target=127.0.0.1:${inspectorPort}`], {
        env: desktop.env,
        stdio: "ignore",
      }),
    );
    const server = `http://127.0.0.1:${port}`;
    const created = await waitFor("a WebDriver session", async () => {
      const response = await fetch(`${server}/session`, {
        method: "POST",
        body: JSON.stringify({ capabilities: { alwaysMatch: {} } }),
      });
      const body = (await response.json()) as { value: { sessionId?: string } };
      return body.value.sessionId;
    });
    return new WebDriver(driver, `${server}/session/${created}`);
  }

  private async call<T>(method: string, path: string, body?: unknown): Promise<T> {
    const response = await fetch(`${this.base}${path}`, {
      method,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = (await response.json()) as { value: T & { error?: string; message?: string } };
    if (!response.ok)
      throw new Error(`${method} ${path}: ${json.value?.error} ${json.value?.message}`);
    return json.value;
  }

  /** Runs `script` (a function body) in the current page; `return` gives the result. */
  execute<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.call<T>("POST", "/execute/sync", { script, args });
  }

  /** Like execute, but `arguments[arguments.length - 1]` is the callback that resolves it. */
  executeAsync<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.call<T>("POST", "/execute/async", { script, args });
  }

  url(): Promise<string> {
    return this.call<string>("GET", "/url");
  }

  handles(): Promise<string[]> {
    return this.call<string[]>("GET", "/window/handles");
  }

  switchTo(handle: string): Promise<unknown> {
    return this.call("POST", "/window", { handle });
  }

  async close(): Promise<void> {
    await fetch(this.base, { method: "DELETE" }).catch(() => undefined);
    await kill(this.driver);
  }
}

/**
 * Last resort for a failed test: nothing started here survives the run. Then fails on any
 * critical a program printed after the test that started it (or started outside a test).
 */
export async function killEverything(): Promise<void> {
  await Promise.all([...children].map((child) => kill(child, 2000)));
  const errors = [...started.keys()].map(newCriticals).filter((e) => e !== undefined);
  started.clear();
  if (errors.length) throw new Error(errors.map((e) => e.message).join("\n"));
}

export type BridgeAnswer =
  { ok: true; value: Record<string, unknown> } | { ok: false; value: string };

/** Sends a command through the real bridge, as the page does; resolves with its answer. */
export function invoke(
  app: RunningApp,
  command: string,
  args: Record<string, unknown> = {},
): Promise<BridgeAnswer> {
  return app.driver!.executeAsync<BridgeAnswer>(
    `const done = arguments[arguments.length - 1];
     window.webkit.messageHandlers.norva.postMessage({ command: arguments[0], args: arguments[1] })
       .then((value) => done({ ok: true, value }), (e) => done({ ok: false, value: String(e) }));`,
    [command, args],
  );
}

/** Clicks the first button in the page whose label (its aria-label or text) is `name`. */
export function clickButton(app: RunningApp, name: string): Promise<boolean> {
  return waitFor(`the "${name}" button`, () =>
    app.driver!.execute<boolean>(
      `const button = [...document.querySelectorAll("button")].find(
         (b) => (b.getAttribute("aria-label") ?? b.textContent.trim()) === arguments[0]);
       if (!button || button.disabled) return false;
       button.click();
       return true;`,
      [name],
    ),
  );
}

/** Switches the driver to the page of `role`'s window. */
export async function switchToPage(app: RunningApp, role: "main" | "popup"): Promise<void> {
  const driver = app.driver!;
  await waitFor(`the ${role} page`, async () => {
    for (const handle of await driver.handles()) {
      await driver.switchTo(handle);
      if ((await driver.url()).includes("mode=popup") === (role === "popup")) return true;
    }
    return false;
  });
}
