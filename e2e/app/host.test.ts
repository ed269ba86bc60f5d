// The real program under Xvfb + openbox: its windows, its embedded page, one instance per
// session, persistence across restarts and a clean exit.
import { spawnSync } from "node:child_process";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import {
  bothPagesRendered,
  desktopForFile,
  NORVA,
  waitFor,
  windowByRole,
  windowFacts,
  windowsOf,
  type RunningApp,
} from "./harness";
import { storageSql, utf16Literal } from "./resilience-fixtures";

const { desktop, launch } = desktopForFile();

/** The page's own report of what it drew: its title and what React put into #root. */
async function renderedPage(app: RunningApp) {
  return waitFor("the page to render into #root", async () => {
    const report = await app.driver!.execute<{ title: string; children: number; text: string }>(
      `const root = document.getElementById("root");
       return { title: document.title, children: root ? root.childElementCount : -1,
                text: document.body.innerText };`,
    );
    return report.children > 0 && report;
  });
}

/** Sends a command through the real bridge, as the page does; resolves with its answer. */
function invoke(app: RunningApp, command: string, args?: Record<string, unknown>) {
  return app.driver!.executeAsync<{ ok: boolean; value: unknown }>(
    `const done = arguments[arguments.length - 1];
     window.webkit.messageHandlers.norva.postMessage({ command: arguments[0], args: arguments[1] })
       .then((value) => done({ ok: true, value }), (e) => done({ ok: false, value: String(e) }));`,
    [command, args ?? {}],
  );
}

describe("the program", () => {
  it("starts with main shown at 800 x 600 titled Norva and popup created hidden", async () => {
    const app = await launch();
    const main = await waitFor("main to be mapped", async () => {
      const w = await windowByRole(desktop, app.pid, "main");
      return w?.mapped && w;
    });
    expect(main).toMatchObject({ name: "Norva", width: 800, height: 600 });
    // A framed, resizable, ordinary window that took the focus, with the icon the program
    // carries (it is not installed here).
    const facts = await waitFor("main to take the focus", async () => {
      const f = await windowFacts(desktop, main.id);
      return f.active && f;
    });
    expect(facts.frame.some((width) => width > 0)).toBe(true);
    expect(facts.maxSize).toBeUndefined();
    expect(facts.states).not.toContain("ABOVE");
    expect(facts.states).not.toContain("SKIP_TASKBAR");
    expect(facts.icons).toContain("32x32");
    const popup = await windowByRole(desktop, app.pid, "popup");
    expect(popup).toMatchObject({ width: 320, height: 400, mapped: false });
    // Exactly these two windows carry a role: no others are created.
    const roles = (await windowsOf(desktop, app.pid)).map((w) => w.role).filter(Boolean);
    expect(roles.sort()).toEqual(["main", "popup"]);
    await desktop.screenshot("started");
  });

  // A window shown before its page has drawn would flash blank, in white whatever the theme.
  it("shows main once its page has drawn, in its theme, and loads the popup's page after", async () => {
    storageSql(desktop, `INSERT INTO ItemTable VALUES ('norva-theme', ${utf16Literal("dark")});`);
    const app = await launch({ automation: true });
    const main = await waitFor(
      "main's window",
      () => windowByRole(desktop, app.pid, "main"),
      10_000,
    );
    // Polled as fast as xwininfo answers, then the first mapped frame is grabbed at once.
    await waitFor(
      "main to be mapped",
      async () => (await desktop.x("xwininfo", ["-id", main.id])).includes("IsViewable"),
      30_000,
    );
    const shot = join(desktop.home, "first-frame.png");
    await desktop.x("import", ["-window", main.id, shot]);
    const brightness = Number(
      await desktop.x("convert", [shot, "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"]),
    );
    expect(brightness).toBeLessThan(0.3);

    // The popup's page began loading only after main's page had loaded its script and drawn.
    await renderedPage(app);
    const mainTimes = await app.driver!.execute<{ origin: number; loaded: number }>(
      `const [navigation] = performance.getEntriesByType("navigation");
       return { origin: performance.timeOrigin, loaded: navigation.domContentLoadedEventEnd };`,
    );
    let popupOrigin: number | undefined;
    await waitFor("the popup's page", async () => {
      for (const handle of await app.driver!.handles()) {
        await app.driver!.switchTo(handle);
        if ((await app.driver!.url()).includes("mode=popup")) {
          popupOrigin = await app.driver!.execute<number>("return performance.timeOrigin;");
        }
      }
      return popupOrigin !== undefined;
    });
    expect(popupOrigin).toBeGreaterThanOrEqual(mainTimes.origin + mainTimes.loaded);
  });

  // The engine's first painting of a page is slow: done while the popup is hidden, it does not
  // fall on the first click. After it the page rests, hidden, as any hidden window's does.
  it("paints the popup's page before its first show, then lets it rest hidden", async () => {
    const app = await launch({ automation: true });
    await bothPagesRendered(app);
    for (const handle of await app.driver!.handles()) {
      await app.driver!.switchTo(handle);
      if ((await app.driver!.url()).includes("mode=popup")) break;
    }
    const state = await waitFor("the popup's page to be painted and hidden", async () => {
      const seen = await app.driver!.execute<{ painted: string[]; visibility: string }>(
        `return { painted: performance.getEntriesByType("paint").map((entry) => entry.name),
                  visibility: document.visibilityState };`,
      );
      return seen.painted.length > 0 && seen.visibility === "hidden" && seen;
    });
    expect(state.painted).toContain("first-contentful-paint");
    expect(await windowByRole(desktop, app.pid, "popup")).toMatchObject({ mapped: false });
  });

  it("renders the embedded page in both windows from one secure origin", async () => {
    const app = await launch({ automation: true });
    const page = await renderedPage(app);
    expect(page.title).toBe("Norva");
    await desktop.screenshot("main-rendered");

    const main = await app.driver!.execute<{ url: string; secure: boolean; uuid: string }>(
      `return { url: location.href, secure: isSecureContext, uuid: typeof crypto.randomUUID };`,
    );
    expect(main).toEqual({ url: "norva://localhost/index.html", secure: true, uuid: "function" });

    // The popup's page is the same document under the same origin, asked for with mode=popup.
    const handles = await app.driver!.handles();
    let popupUrl: string | undefined;
    for (const handle of handles) {
      await app.driver!.switchTo(handle);
      const url = await app.driver!.url();
      if (url.includes("mode=popup")) {
        popupUrl = url;
        const popupPage = await renderedPage(app);
        expect(popupPage.title).toBe("Norva");
      }
    }
    expect(popupUrl).toBe("norva://localhost/index.html?mode=popup");
  });

  it("answers commands through the bridge and refuses unknown or malformed ones", async () => {
    const app = await launch({ automation: true });
    await renderedPage(app);
    expect(await invoke(app, "close_popup_window")).toEqual({ ok: true, value: null });
    expect(await invoke(app, "update_menu_bar_title", { title: "" })).toEqual({
      ok: true,
      value: null,
    });
    const refused = await invoke(app, "update_menu_bar_title", { title: 5 });
    expect(refused.ok).toBe(false);
    expect(String(refused.value)).toMatch(/title.*update_menu_bar_title/);
    const unknown = await invoke(app, "Quit_App");
    expect(unknown.ok).toBe(false);
    expect(String(unknown.value)).toContain("not found");
    const malformed = await app.driver!.executeAsync<string>(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.norva.postMessage(42).then(() => done("answered"), () => done("refused"));`,
    );
    expect(malformed).toBe("refused");
    // The host is still there and the window still shows.
    expect((await windowByRole(desktop, app.pid, "main"))?.mapped).toBe(true);
  });

  it("hides main on close and keeps running; a second start brings it back and exits 0", async () => {
    const app = await launch();
    const main = await waitFor("main to be mapped", async () => {
      const w = await windowByRole(desktop, app.pid, "main");
      return w?.mapped && w;
    });
    // Alt+F4 makes openbox send the window manager's close request.
    await desktop.x("xdotool", ["windowactivate", "--sync", main.id, "key", "alt+F4"]);
    await waitFor("main to be hidden", async () => {
      const w = await windowByRole(desktop, app.pid, "main");
      return w !== undefined && !w.mapped;
    });
    // Still running: the same window is there, hidden, and the second start below reaches it.
    expect((await windowByRole(desktop, app.pid, "main"))?.id).toBe(main.id);
    await desktop.screenshot("main-closed");

    const norvaWindows = async () =>
      (await desktop.x("xdotool", ["search", "--name", "Norva"])).trim().split(/\s+/).sort();
    const before = await norvaWindows();
    const second = await launch();
    expect(await second.exited).toBe(0);
    await waitFor("main to come back", async () => {
      const w = await windowByRole(desktop, app.pid, "main");
      return w?.mapped;
    });
    await desktop.screenshot("main-reopened");
    expect(await norvaWindows()).toEqual(before);
    expect(app.process.exitCode).toBeNull();
  });

  it("keeps stored tasks across a restart and quits with status 0", async () => {
    const first = await launch({ automation: true });
    await renderedPage(first);
    const task = {
      id: "7b0f1d5e-8a37-4c1b-9a7e-3f1c2d4e5a6b",
      name: "Survives a restart",
      date: await first.driver!.execute<string>(
        `const d = new Date(); const p = (n) => String(n).padStart(2, "0");
         return d.getFullYear() + "-" + p(d.getMonth() + 1) + "-" + p(d.getDate());`,
      ),
      completed: false,
      totalFocusTime: 0,
      isRunning: false,
      startedAt: null,
      focusIntervals: [],
    };
    await first.driver!.execute(`localStorage.setItem("norva-tasks", arguments[0]);`, [
      JSON.stringify([task]),
    ]);
    // The answer may never arrive: the process is already ending.
    void invoke(first, "quit_app").catch(() => undefined);
    expect(await first.exited).toBe(0);
    await first.stop();

    const second = await launch({ automation: true });
    const page = await renderedPage(second);
    const stored = await second.driver!.execute<string | null>(
      `return localStorage.getItem("norva-tasks");`,
    );
    expect(stored).toContain(task.name);
    await waitFor("the stored task on screen", async () =>
      (await second.driver!.execute<string>(`return document.body.innerText;`)).includes(task.name),
    ).catch(() => {
      throw new Error(`task not shown; page text was: ${page.text.slice(0, 300)}`);
    });
    await desktop.screenshot("restarted");
  });

  it("stops at once with a clear message when it cannot run (no display)", () => {
    const env = { ...desktop.env };
    delete env.DISPLAY;
    const result = spawnSync(NORVA, [], { env, encoding: "utf8", timeout: 30_000 });
    expect(result.status).not.toBe(0);
    expect(result.stderr).toMatch(/Norva: the application cannot be run: .*display/);
  });

  it("ends with status 0 when the session asks it to (SIGTERM)", async () => {
    const app = await launch();
    await waitFor(
      "main to be mapped",
      async () => (await windowByRole(desktop, app.pid, "main"))?.mapped,
    );
    app.process.kill("SIGTERM");
    expect(await app.exited).toBe(0);
  });
});
