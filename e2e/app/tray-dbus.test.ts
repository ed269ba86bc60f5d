// The tray item's D-Bus contract (StatusNotifierItem + dbusmenu), with a stand-in watcher
// and gdbus playing the tray host on a private session bus.
import { spawn } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  desktopForFile,
  sleep,
  waitFor,
  windowByRole,
  windowFacts,
  type RunningApp,
} from "./harness";
import { gdbusCall, geometry, popups, startFakeWatcher } from "./tray-fixtures/tray-desktop";

const { desktop, launch: launchApp } = desktopForFile();
let watcher: Awaited<ReturnType<typeof startFakeWatcher>>;

const itemName = (app: RunningApp) => `org.kde.StatusNotifierItem-${app.pid}-1`;

async function launch(options: { automation?: boolean } = {}) {
  const app = await launchApp(options);
  await waitFor("the item to register", () => watcher.registrations().includes(itemName(app)));
  return app;
}

function sni(app: RunningApp, method: string, ...args: string[]) {
  return gdbusCall(desktop, itemName(app), "/StatusNotifierItem", method, ...args);
}

async function property(app: RunningApp, name: string): Promise<string> {
  const answer = await sni(
    app,
    "org.freedesktop.DBus.Properties.Get",
    "org.kde.StatusNotifierItem",
    name,
  );
  return /^\(<(?:objectpath )?'(.*)'>,\)$/s.exec(answer.trim())?.[1] ?? answer;
}

async function popup(app: RunningApp) {
  const w = await windowByRole(desktop, app.pid, "popup");
  if (!w) throw new Error("no popup window");
  return geometry(desktop, w.id);
}

beforeAll(async () => {
  watcher = await startFakeWatcher(desktop);
});

// Vitest runs after-hooks in reverse order: the watcher stops before the desktop closes.
afterAll(async () => {
  await watcher?.stop();
});

describe("the tray item on D-Bus", () => {
  it("registers with the watcher, and again with a watcher that appears later", async () => {
    const app = await launch();
    expect(await property(app, "Id")).toBe("main-tray");
    expect(await property(app, "Menu")).toBe("/MenuBar");
    // A primary click is the program's own (Activate), not a menu.
    expect(
      await sni(
        app,
        "org.freedesktop.DBus.Properties.Get",
        "org.kde.StatusNotifierItem",
        "ItemIsMenu",
      ),
    ).toContain("false");
    const pixmaps = await sni(
      app,
      "org.freedesktop.DBus.Properties.Get",
      "org.kde.StatusNotifierItem",
      "IconPixmap",
    );
    for (const side of [16, 22, 24, 32, 48, 64]) expect(pixmaps).toContain(`(${side}, ${side}, [`);

    await watcher.stop();
    watcher = await startFakeWatcher(desktop);
    await waitFor("registration with the new watcher", () =>
      watcher.registrations().includes(itemName(app)),
    );
  });

  it("Activate shows the popup under the click point; a second Activate hides it", async () => {
    const app = await launch();
    // No panel reserves a strip here, so the icon's rectangle is the point itself:
    // x = 600 - 320 / 2, y = 10 + 4.
    await sni(app, "org.kde.StatusNotifierItem.Activate", "600", "10");
    let shown = await waitFor("the popup", async () => {
      const g = await popup(app);
      return g.mapped && g;
    });
    expect([shown.x, shown.y, shown.width, shown.height]).toEqual([440, 14, 320, 400]);
    // Borderless, fixed in size, above the others, out of the taskbar and pager, focused.
    const facts = await waitFor("the popup to take the focus", async () => {
      const f = await windowFacts(desktop, (await windowByRole(desktop, app.pid, "popup"))!.id);
      return f.active && f;
    });
    expect(facts.frame.every((width) => width === 0)).toBe(true);
    expect([facts.minSize, facts.maxSize]).toEqual([
      [320, 400],
      [320, 400],
    ]);
    expect(facts.states).toEqual(expect.arrayContaining(["ABOVE", "SKIP_TASKBAR", "SKIP_PAGER"]));

    // The window manager's close (Alt+F4) only hides it: the next Activate shows it again.
    await desktop.x("xdotool", ["key", "alt+F4"]);
    await waitFor("the popup to hide on close", async () => !(await popup(app)).mapped);
    await sni(app, "org.kde.StatusNotifierItem.Activate", "600", "10");
    await waitFor("the popup again", async () => (await popup(app)).mapped);

    await sni(app, "org.kde.StatusNotifierItem.Activate", "600", "10");
    await waitFor("the popup to hide", async () => !(await popup(app)).mapped);

    // Near the right edge the popup keeps 8 px from it: 1280 - 320 - 8.
    await sni(app, "org.kde.StatusNotifierItem.Activate", "1275", "10");
    shown = await waitFor("the popup", async () => {
      const g = await popup(app);
      return g.mapped && g;
    });
    expect([shown.x, shown.y]).toEqual([952, 14]);
  });

  it("pops up its own menu when the host asks with ContextMenu", async () => {
    const app = await launch();
    const before = await popups(desktop);
    await sni(app, "org.kde.StatusNotifierItem.ContextMenu", "600", "10");
    // A menu maps small and then takes its size; a tooltip may come and go meanwhile. A new
    // override-redirect window tall enough for the two entries is the menu.
    const menu = await waitFor("the menu", async () => {
      const opened = [...(await popups(desktop)).entries()].filter(([id]) => !before.has(id));
      return opened.map(([, g]) => g).find((g) => g.height > 40) ?? false;
    });
    expect(menu.width).toBeGreaterThan(40);
    await desktop.x("xdotool", ["key", "Escape"]);
  });

  it("serves the menu entries and quits with status 0 on Event clicked", async () => {
    const app = await launch();
    const layout = await gdbusCall(
      desktop,
      itemName(app),
      "/MenuBar",
      "com.canonical.dbusmenu.GetLayout",
      "0",
      "-1",
      "[]",
    );
    const entries = [...layout.matchAll(/\((\d+), \{[^}]*'label': <'([^']*)'>/g)].map((m) => ({
      id: m[1] ?? "",
      label: m[2],
    }));
    expect(entries.map((e) => e.label)).toEqual(["Open Norva", "Export…", "Import…", "Quit"]);
    expect(layout).not.toContain("separator");

    const quit = entries.find((e) => e.label === "Quit")!;
    await gdbusCall(
      desktop,
      itemName(app),
      "/MenuBar",
      "com.canonical.dbusmenu.Event",
      quit.id,
      "clicked",
      '<"">',
      "0",
    );
    expect(await app.exited).toBe(0);
  });

  it("labels the item with the running timer every second and clears it after a pause", async () => {
    const app = await launch({ automation: true });
    const driver = app.driver!;
    await driver.execute(`
      const d = new Date();
      const date = [d.getFullYear(), String(d.getMonth() + 1).padStart(2, "0"),
                    String(d.getDate()).padStart(2, "0")].join("-");
      localStorage.setItem("norva-tasks", JSON.stringify([{ id: "tray-test", name: "Tray test",
        date, completed: false, totalFocusTime: 0, isRunning: false, startedAt: null,
        focusIntervals: [] }]));
      location.reload();`);
    // gdbus monitor stands in for a host listening to the item's signals. It prints a line
    // once it listens; the timer starts after that, so no label goes unseen on a busy machine.
    const monitor = spawn(
      "gdbus",
      ["monitor", "--session", "--dest", itemName(app), "--object-path", "/StatusNotifierItem"],
      { env: desktop.env, stdio: ["ignore", "pipe", "ignore"] },
    );
    let signals = "";
    monitor.stdout.on("data", (d: Buffer) => (signals += d.toString()));
    await waitFor("gdbus monitor to listen", () => signals.length > 0);
    await waitFor("the task's play button", () =>
      driver.execute<boolean>(
        `const b = document.querySelector('[aria-label="Play timer for Tray test"]');
         if (b) b.click();
         return !!b;`,
      ),
    );
    const labels = () =>
      [...signals.matchAll(/XAyatanaNewLabel \('([^']*)', ''\)/g)].map((m) => m[1] ?? "");
    await waitFor("the first label", () => labels().length > 0);
    await sleep(3200);
    monitor.kill();
    const seconds = [...new Set(labels())].map((label) => {
      const m = /^● Tray test · (\d\d):(\d\d):(\d\d)$/.exec(label);
      expect(m, label).not.toBeNull();
      return Number(m![1]) * 3600 + Number(m![2]) * 60 + Number(m![3]);
    });
    expect(seconds.length).toBeGreaterThanOrEqual(3);
    seconds.slice(1).forEach((s, i) => expect(s - seconds[i]!).toBe(1));
    expect(await property(app, "Title")).toMatch(/^● Tray test · /);
    // The icon stays beside the text: hosts that cannot show text still show the item.
    expect(await property(app, "IconName")).toBe("norva-symbolic");

    await driver.execute(
      `document.querySelector('[aria-label="Pause timer for Tray test"]').click();`,
    );
    await waitFor("the label to clear", async () => (await property(app, "XAyatanaLabel")) === "");
    expect(await property(app, "Title")).toBe("");
  });
});
