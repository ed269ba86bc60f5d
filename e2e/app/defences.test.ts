// The real program against hostile pages and inputs: no load leaves the app's origin, the tray
// shows a bounded, clean title whatever the page sends, one copy runs without a session bus,
// and a web process that keeps dying is not reloaded forever.
import { execFile } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { promisify } from "node:util";
import { describe, expect, it } from "vitest";
import {
  bothPagesRendered,
  desktopForFile,
  sleep,
  startApp,
  waitFor,
  windowByRole,
  type Desktop,
  type RunningApp,
} from "./harness";
import { processTree, runningTask, writeStoredTasks } from "./resilience-fixtures";

const run = promisify(execFile);
const { desktop, launch } = desktopForFile();

/** The item's texts as a tray host reads them, exactly (Python's JSON keeps every character). */
async function trayTexts(app: RunningApp) {
  const script = `
import json, sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
def get(name):
    answer = bus.call_sync(sys.argv[1], "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
        "Get", GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", name)),
        GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None)
    return answer.unpack()[0]
print(json.dumps({"title": get("Title"), "label": get("XAyatanaLabel"),
                  "tooltip": get("ToolTip")[2]}))
`;
  const { stdout } = await run(
    "/usr/bin/python3",
    ["-c", script, `org.kde.StatusNotifierItem-${app.pid}-1`],
    {
      env: desktop.env,
    },
  );
  return JSON.parse(stdout) as { title: string; label: string; tooltip: string };
}

/** Sends a title the page builds from `expression` through the real bridge. */
function sendTitle(app: RunningApp, expression: string) {
  return app.driver!.executeAsync<string>(
    `const done = arguments[arguments.length - 1];
     window.webkit.messageHandlers.norva
       .postMessage({ command: "update_menu_bar_title", args: { title: ${expression} } })
       .then((value) => done(String(value)), (error) => done("error: " + error));`,
  );
}

const pageReady = (app: RunningApp) =>
  waitFor("the page", () =>
    app.driver!.execute<boolean>(`return document.getElementById("root")?.childElementCount > 0;`),
  );

const webProcesses = (pid: number) =>
  processTree(pid).filter((p) => {
    try {
      return readFileSync(`/proc/${p}/comm`, "utf8").startsWith("WebKitWebProces");
    } catch {
      return false;
    }
  });

describe("the page's reach", () => {
  it("cannot fetch, open a socket to, or load an image from a local server", async () => {
    const requests: string[] = [];
    const server: Server = createServer((request, response) => {
      requests.push(`${request.method} ${request.url}`);
      response.setHeader("access-control-allow-origin", "*");
      response.end("reached");
    });
    server.on("upgrade", (request, socket) => {
      requests.push(`upgrade ${request.url}`);
      socket.destroy();
    });
    await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
    const base = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
    try {
      // The server answers whoever asks: only the program's filter keeps the page out.
      expect(await (await fetch(`${base}/check`)).text()).toBe("reached");
      requests.length = 0;

      const app = await launch({ automation: true });
      await pageReady(app);
      const outcomes = await app.driver!.executeAsync<Record<string, string>>(
        `const done = arguments[arguments.length - 1];
         const base = arguments[0];
         const settle = (promise) => Promise.race([promise,
           new Promise((r) => setTimeout(() => r("no answer"), 5000))]);
         (async () => {
           const result = {};
           result.fetch = await settle(fetch(base + "/fetch").then(
             (r) => "reached " + r.status, (e) => "blocked: " + e));
           result.xhr = await settle(new Promise((r) => {
             const xhr = new XMLHttpRequest();
             xhr.onload = () => r("reached " + xhr.status);
             xhr.onerror = () => r("blocked");
             xhr.open("GET", base + "/xhr");
             xhr.send();
           }));
           result.websocket = await settle(new Promise((r) => {
             try {
               const socket = new WebSocket(base.replace("http", "ws") + "/socket");
               socket.onopen = () => r("reached");
               socket.onerror = () => r("blocked");
             } catch (e) { r("blocked: " + e); }
           }));
           result.image = await settle(new Promise((r) => {
             const image = new Image();
             image.onload = () => r("reached");
             image.onerror = () => r("blocked");
             image.src = base + "/image.png";
           }));
           result.beacon = String(navigator.sendBeacon(base + "/beacon", "data"));
           done(result);
         })();`,
        [base],
      );
      await sleep(1500); // a beacon is sent after the call returns
      expect(requests).toEqual([]);
      expect(outcomes).toMatchObject({
        fetch: expect.stringMatching(/^blocked/) as unknown,
        xhr: "blocked",
        websocket: "blocked",
        image: "blocked",
      });
      // The page's own files still load: the page rendered, and its bridge answers.
      expect(await sendTitle(app, `""`)).toBe("null");
    } finally {
      server.close();
    }
  });

  it("gives the bridge to the main frame only", async () => {
    const app = await launch({ automation: true });
    await pageReady(app);
    // A nested frame of the page's own making, which no navigation rule stops.
    const found = await app.driver!.execute<{ main: string; nested: string }>(
      `const frame = document.createElement("iframe");
       document.body.append(frame);
       const nested = typeof frame.contentWindow.webkit;
       frame.remove();
       return { main: typeof window.webkit.messageHandlers.norva.postMessage, nested };`,
    );
    expect(found).toEqual({ main: "function", nested: "undefined" });
  });
});

describe("the tray title", () => {
  const ellipsis = "\u2026";
  // What the page sends (a script expression) and what a tray host must read.
  const titles: [string, string, string][] = [
    ["a huge title", `"x".repeat(10_000_000)`, "x".repeat(199) + ellipsis],
    ["a NUL", `"before\\u0000after"`, "before after"],
    ["newlines", `"one\\ntwo\\r\\nthree"`, "one two  three"],
    ["markup", `"<b>bold</b> & <i>"`, "<b>bold</b> & <i>"],
    ["bidi controls", `"\\u202Eevil\\u2066x\\u2069\\u202C"`, " evil x  "],
  ];

  it("shows whatever the page sends bounded and clean", async () => {
    const app = await launch({ automation: true });
    // Each page sends its own title once it has loaded; the test's come after both.
    await bothPagesRendered(app);
    for (const [what, expression, shown] of titles) {
      expect(await sendTitle(app, expression), what).toBe("null");
      const texts = await waitFor(`the item's title for ${what}`, async () => {
        const t = await trayTexts(app);
        return t.title === shown && t;
      }).catch(async (error: unknown) => {
        throw new Error(`${what}: ${JSON.stringify(await trayTexts(app))}`, { cause: error });
      });
      expect(texts, what).toEqual({ title: shown, label: shown, tooltip: shown });
    }
  });

  it("keeps a stored name longer than the field allows, whole in the page and cut in the tray before the time", async () => {
    const name = "Long name ".repeat(60).trim(); // 599 characters
    writeStoredTasks(desktop, [runningTask("long", name, Date.now() - 5_000)]);
    const app = await launch({ automation: true });
    const shown = await waitFor("the task's row", () =>
      app.driver!.execute<string | false>(
        `const row = document.querySelector('[data-slot="task-row"]');
         return row ? row.textContent : false;`,
      ),
    );
    expect(shown).toContain(name);
    const texts = await waitFor("the running title", async () => {
      const t = await trayTexts(app);
      return t.title.startsWith("● Long name") && t;
    });
    // The name gives way; the running time stays whole at the end, so the label keeps moving.
    expect([...texts.title]).toHaveLength(200);
    expect(texts.title).toMatch(new RegExp(`${ellipsis} · \\d{2}:\\d{2}:\\d{2}$`));

    // New names stop at 500 characters.
    const limit = await app.driver!.execute<number>(
      `return document.querySelector('input[aria-label="Task name"]').maxLength;`,
    );
    expect(limit).toBe(500);
  });
});

describe("one copy", () => {
  it("runs without a session bus; a second copy says so and exits 0", async () => {
    const nobus: Desktop = {
      ...desktop,
      x: (command, args) => desktop.x(command, args),
      screenshot: (name) => desktop.screenshot(name),
      close: () => desktop.close(),
      env: { ...desktop.env, DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/bus" },
    };
    const first = await startApp(nobus);
    try {
      const main = await waitFor("the first copy's window", async () => {
        const w = await windowByRole(desktop, first.pid, "main");
        return w?.mapped && w;
      });
      const second = await startApp(nobus);
      try {
        const dialog = await waitFor("the second copy's message", async () => {
          const w = await windowByRole(desktop, second.pid, "already-running");
          return w?.mapped && w;
        });
        await desktop.screenshot("already-running");
        expect(second.output()).not.toMatch(/set-up failed|cannot be run/);
        // Its only window is the message: no web view, no second tray item.
        expect((await windowByRole(desktop, second.pid, "main")) ?? null).toBeNull();
        await desktop.x("xdotool", ["windowactivate", "--sync", dialog.id, "key", "Return"]);
        expect(await second.exited).toBe(0);
      } finally {
        await second.stop();
      }
      expect(first.process.exitCode).toBeNull();
      expect((await windowByRole(desktop, first.pid, "main"))?.id).toBe(main.id);
    } finally {
      await first.stop();
    }
  });
});

describe("a web process that keeps dying", () => {
  it("is reloaded three times in a minute, then a native error offers a restart", async () => {
    // A running timer makes the page send the tray its title every second: a title that
    // changes is a page that runs.
    writeStoredTasks(desktop, [runningTask("crash", "Crash")]);
    const app = await launch();
    await waitFor("the main window", async () => {
      const w = await windowByRole(desktop, app.pid, "main");
      return w?.mapped && w;
    });
    const pageRuns = async (what: string) => {
      const before = await waitFor(what, async () => (await trayTexts(app)).title || false);
      await waitFor(what, async () => {
        const now = (await trayTexts(app)).title;
        return now !== "" && now !== before;
      });
    };
    await pageRuns("the page to run");
    for (let kill = 1; kill <= 4; kill++) {
      const killed = webProcesses(app.pid);
      expect(killed.length, `web processes before kill ${kill}`).toBeGreaterThan(0);
      for (const pid of killed) process.kill(pid, "SIGKILL");
      if (kill < 4) {
        await waitFor(`a new web process after kill ${kill}`, () =>
          webProcesses(app.pid).some((pid) => !killed.includes(pid)),
        );
        await pageRuns(`the page to run again after kill ${kill}`);
      }
    }
    const alert = await waitFor("the native error", async () => {
      const w = await windowByRole(desktop, app.pid, "alert");
      return w?.mapped && w;
    });
    await desktop.screenshot("web-process-keeps-dying");
    // The fourth time the page stays down.
    await sleep(2000);
    expect(webProcesses(app.pid)).toEqual([]);
    expect(app.process.exitCode).toBeNull();

    // "Restart Norva" is the default button: the program starts afresh in the same process,
    // after WebKit's old processes have gone.
    const before = processTree(app.pid).filter((pid) => pid !== app.pid);
    await desktop.x("xdotool", ["windowactivate", "--sync", alert.id, "key", "Return"]);
    await waitFor("the alert to go", async () => !(await windowByRole(desktop, app.pid, "alert")));
    await waitFor("the restarted main window", async () => {
      const w = await windowByRole(desktop, app.pid, "main");
      return w?.mapped;
    });
    await pageRuns("the restarted page to run");
    expect(app.process.exitCode).toBeNull();
    const left = processTree(app.pid)
      .filter((pid) => before.includes(pid))
      .map((pid) => readFileSync(`/proc/${pid}/stat`, "utf8"));
    expect(left).toEqual([]);
  });
});
