// The tray item's D-Bus contract (StatusNotifierItem + dbusmenu), with a stand-in watcher
// and gdbus playing the tray host on a private session bus.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { readFile, rm } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  bothPagesRendered,
  clickButton,
  desktopForFile,
  NORVA,
  waitFor,
  windowByRole,
  windowFacts,
  type RunningApp,
  type StartOptions,
  type WebDriver,
} from "./harness";
import {
  gdbusCall,
  geometry,
  itemProperty,
  menuEntries,
  popups,
  startFakeWatcher,
} from "./tray-fixtures/tray-desktop";

const { desktop, launch: launchApp } = desktopForFile();
let watcher: Awaited<ReturnType<typeof startFakeWatcher>>;

const itemName = (app: RunningApp) => `org.kde.StatusNotifierItem-${app.pid}-1`;

async function launch(options: StartOptions = {}) {
  const app = await launchApp(options);
  await waitFor("the item to register", () => watcher.registrations().includes(itemName(app)));
  return app;
}

function sni(app: RunningApp, method: string, ...args: string[]) {
  return gdbusCall(desktop, itemName(app), "/StatusNotifierItem", method, ...args);
}

const property = (app: RunningApp, name: string) => itemProperty(desktop, app.pid, name);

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

/** Stores one stopped task for today as the only task, and reloads the page to read it. */
function storeOneTaskForToday(driver: WebDriver, id: string, name: string): Promise<unknown> {
  return driver.execute(
    `const d = new Date();
     const date = [d.getFullYear(), String(d.getMonth() + 1).padStart(2, "0"),
                   String(d.getDate()).padStart(2, "0")].join("-");
     localStorage.setItem("norva-tasks", JSON.stringify([{ id: arguments[0], name: arguments[1],
       date, completed: false, totalFocusTime: 0, isRunning: false, startedAt: null,
       focusIntervals: [] }]));
     location.reload();`,
    [id, name],
  );
}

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

    // Near the right edge the popup keeps 8 px from it: 1280 - 320 - 8. The window manager
    // may map it where it last was for a moment before it takes the new place.
    await sni(app, "org.kde.StatusNotifierItem.Activate", "1275", "10");
    shown = await waitFor("the popup at the right edge", async () => {
      const g = await popup(app);
      if (!g.mapped) throw new Error("not mapped");
      if (g.x !== 952) throw new Error(`mapped at ${g.x}, ${g.y}`);
      return g;
    });
    expect([shown.x, shown.y]).toEqual([952, 14]);
  });

  it("draws the popup square where no compositor runs (as here): no corners to see through", async () => {
    const app = await launch();
    await sni(app, "org.kde.StatusNotifierItem.Activate", "600", "10");
    const shown = await waitFor("the popup", async () => {
      const g = await popup(app);
      return g.mapped && g;
    });
    const colourAt = async (x: number, y: number) =>
      /#[0-9A-F]{6}/.exec(
        await desktop.x("bash", [
          "-c",
          `import -window root png:- | convert png:- -crop 1x1+${x}+${y} +repage txt:-`,
        ]),
      )?.[0];
    const { x, y, width, height } = shown;
    // Where the panel's rounded corners would leave the window's own background, its border
    // runs on: once drawn, each corner has the colour of the middle of the top edge.
    const samples = () =>
      Promise.all(
        [
          [x + width / 2, y],
          [x, y],
          [x + width - 1, y],
          [x, y + height - 1],
          [x + width - 1, y + height - 1],
        ].map(([px, py]) => colourAt(px!, py!)),
      );
    await waitFor(
      "the corners in the border's colour",
      async () => new Set(await samples()).size === 1,
      10_000,
    );
    await desktop.screenshot("popup-uncomposited");
    await sni(app, "org.kde.StatusNotifierItem.Activate", "600", "10");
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
    const { layout, entries } = await menuEntries(desktop, itemName(app));
    expect(entries.map((e) => e.label)).toEqual([
      "Open Norva",
      "Export…",
      "Import…",
      "Start at login",
      "Quit",
    ]);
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

  it("switches start at login from its check item, showing the state of the file", async () => {
    const app = await launch();
    const menu = (method: string, ...args: string[]) =>
      gdbusCall(desktop, itemName(app), "/MenuBar", `com.canonical.dbusmenu.${method}`, ...args);
    // The fourth entry, after Open Norva, Export… and Import….
    const state = async () => /<(\d+)>/.exec(await menu("GetProperty", "4", "toggle-state"))?.[1];
    const file = join(desktop.env.XDG_CONFIG_HOME!, "autostart/dev.norva.Norva.desktop");

    expect(await menu("GetProperty", "4", "toggle-type")).toContain("'checkmark'");
    expect(await state()).toBe("0");
    await menu("Event", "4", "clicked", '<"">', "0");
    await waitFor("the autostart entry", () => existsSync(file));
    expect(await readFile(file, "utf8")).toContain(`\nExec=${NORVA} --hidden\n`);
    await waitFor("the check mark", async () => (await state()) === "1");

    // Removed by hand: the host learns it when it next opens the menu.
    await rm(file);
    expect(await menu("AboutToShow", "0")).toContain("true");
    expect(await state()).toBe("0");
  });

  it("starts hidden from login; a start by the user shows main", async () => {
    const app = await launch({ args: ["--hidden"] });
    // The windows exist before the item registers: main would be mapped by now.
    const main = await windowByRole(desktop, app.pid, "main");
    expect(main).toMatchObject({ mapped: false });
    expect((await popup(app)).mapped).toBe(false);

    // A second start at login changes nothing; one by the user brings main forward.
    const again = await launchApp({ args: ["--hidden"] });
    expect(await again.exited).toBe(0);
    expect((await windowByRole(desktop, app.pid, "main"))?.mapped).toBe(false);
    const user = await launchApp();
    expect(await user.exited).toBe(0);
    await waitFor(
      "main to show",
      async () => (await windowByRole(desktop, app.pid, "main"))?.mapped,
    );
  });

  it("counts the label on by itself: with both windows hidden no title or timer message crosses the bridge", async () => {
    const app = await launch({ automation: true });
    const driver = app.driver!;
    await storeOneTaskForToday(driver, "quiet", "Quiet work");
    await bothPagesRendered(app);
    await clickButton(app, "Play timer for Quiet work");
    await waitFor("the label", async () =>
      /^● Quiet work · /.test(await property(app, "XAyatanaLabel")),
    );
    // Each page records what it sends through the bridge from here on.
    const handles = await driver.handles();
    // The page's side of the bridge carries each message to the host as an event on the
    // window, which it dispatches at every call: a window's own dispatchEvent sees them all.
    const record = `const dispatch = EventTarget.prototype.dispatchEvent;
      window.__sent = [];
      window.dispatchEvent = function (event) {
        try {
          const command = JSON.parse(event.detail).message.command;
          if (typeof command === "string") window.__sent.push(command);
        } catch {}
        return dispatch.call(this, event);
      };`;
    for (const handle of handles) {
      await driver.switchTo(handle);
      await driver.execute(record);
    }
    const main = await waitFor("main to be mapped", async () => {
      const w = await windowByRole(desktop, app.pid, "main");
      return w?.mapped && w;
    });
    await desktop.x("xdotool", ["windowactivate", "--sync", main.id, "key", "alt+F4"]);
    for (const handle of handles) {
      await driver.switchTo(handle);
      await waitFor("the page to be hidden", () =>
        driver.execute<boolean>(`return document.visibilityState === "hidden";`),
      );
    }

    const monitor = spawn(
      "gdbus",
      ["monitor", "--session", "--dest", itemName(app), "--object-path", "/StatusNotifierItem"],
      { env: desktop.env, stdio: ["ignore", "pipe", "ignore"] },
    );
    const labels: string[] = [];
    let heard = false;
    monitor.stdout.on("data", (d: Buffer) => {
      heard = true;
      for (const m of d.toString().matchAll(/XAyatanaNewLabel \('([^']*)', ''\)/g)) {
        labels.push(m[1] ?? "");
      }
    });
    await waitFor("gdbus monitor to listen", () => heard);
    // Ten seconds of a hidden program with a timer running, told by the label's own moves.
    await waitFor("ten labels", () => labels.length >= 10, 20_000);
    monitor.kill();
    const sentBy = async () => {
      const sent: string[] = [];
      for (const handle of handles) {
        await driver.switchTo(handle);
        sent.push(...(await driver.execute<string[]>(`return window.__sent;`)));
      }
      return sent;
    };
    expect(await sentBy()).toEqual([]);
    const seconds = labels.map((label) => {
      const m = /^● Quiet work · (\d\d):(\d\d):(\d\d)$/.exec(label);
      expect(m, label).not.toBeNull();
      return Number(m![1]) * 3600 + Number(m![2]) * 60 + Number(m![3]);
    });
    // Counting on: every label a later second than the one before.
    seconds.slice(1).forEach((s, i) => expect(s).toBeGreaterThan(seconds[i]!));

    // The recording hears what the pages do send: a pause tells the title at once.
    await driver.switchTo(handles[0]!);
    await clickButton(app, "Pause timer for Quiet work");
    await waitFor("the pause's title to be sent", async () =>
      (await sentBy()).includes("update_menu_bar_title"),
    );
    await waitFor("the label to clear", async () => (await property(app, "XAyatanaLabel")) === "");
  });

  it("labels the item with the running timer every second and clears it after a pause", async () => {
    const app = await launch({ automation: true });
    const driver = app.driver!;
    await storeOneTaskForToday(driver, "tray-test", "Tray test");
    // gdbus monitor stands in for a host listening to the item's signals. It prints a line
    // once it listens; the timer starts after that, so no label goes unseen on a busy machine.
    const monitor = spawn(
      "gdbus",
      ["monitor", "--session", "--dest", itemName(app), "--object-path", "/StatusNotifierItem"],
      { env: desktop.env, stdio: ["ignore", "pipe", "ignore"] },
    );
    // Each new label with the moment it arrived, so its clock can be held against real time.
    const arrivals: { label: string; at: number }[] = [];
    let heard = false;
    monitor.stdout.on("data", (d: Buffer) => {
      heard = true;
      for (const m of d.toString().matchAll(/XAyatanaNewLabel \('([^']*)', ''\)/g)) {
        const label = m[1] ?? "";
        if (arrivals.at(-1)?.label !== label) arrivals.push({ label, at: Date.now() });
      }
    });
    await waitFor("gdbus monitor to listen", () => heard);
    await waitFor("the task's play button", () =>
      driver.execute<boolean>(
        `const b = document.querySelector('[aria-label="Play timer for Tray test"]');
         if (b) b.click();
         return !!b;`,
      ),
    );
    await waitFor("four labels", () => arrivals.length >= 4, 15_000);
    monitor.kill();
    const shown = arrivals.map(({ label, at }) => {
      const m = /^● Tray test · (\d\d):(\d\d):(\d\d)$/.exec(label);
      expect(m, label).not.toBeNull();
      return { seconds: Number(m![1]) * 3600 + Number(m![2]) * 60 + Number(m![3]), at };
    });
    // The label counts up with the clock: every step moves it on, and over the whole run it
    // gains what real time gained, give or take a second for a tick that lands late.
    shown.slice(1).forEach((s, i) => expect(s.seconds).toBeGreaterThan(shown[i]!.seconds));
    const first = shown[0]!;
    const last = shown.at(-1)!;
    expect(Math.abs(last.seconds - first.seconds - (last.at - first.at) / 1000)).toBeLessThan(1.5);
    expect(await property(app, "Title")).toMatch(/^● Tray test · /);
    // The icon stays beside the text, hosts that cannot show text still show the item, but
    // it is the running icon, given only as pixmaps (a host prefers a name when it has one).
    expect(await property(app, "IconName")).toBe("");
    const pixmaps = await sni(
      app,
      "org.freedesktop.DBus.Properties.Get",
      "org.kde.StatusNotifierItem",
      "IconPixmap",
    );
    for (const side of [16, 22, 24, 32, 48, 64]) expect(pixmaps).toContain(`(${side}, ${side}, [`);
    // 0x10b981, the running emerald, as A R G B bytes.
    expect(pixmaps).toMatch(/0xff, 0x10, 0xb9, 0x81/);

    // The tooltip carries the title, except while the popup is open over the item.
    const tooltip = () =>
      sni(app, "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "ToolTip");
    expect(await tooltip()).toContain("● Tray test · ");
    await sni(app, "org.kde.StatusNotifierItem.Activate", "600", "10");
    await waitFor("the popup", async () => (await popup(app)).mapped);
    expect(await tooltip()).not.toContain("Tray test");
    await sni(app, "org.kde.StatusNotifierItem.Activate", "600", "10");
    await waitFor("the popup to hide", async () => !(await popup(app)).mapped);
    await waitFor("the tooltip back", async () => (await tooltip()).includes("● Tray test · "));
    // And while the host shows the menu.
    const menuEvent = (event: string) =>
      gdbusCall(
        desktop,
        itemName(app),
        "/MenuBar",
        "com.canonical.dbusmenu.Event",
        "0",
        event,
        '<"">',
        "0",
      );
    await menuEvent("opened");
    expect(await tooltip()).not.toContain("Tray test");
    await menuEvent("closed");
    expect(await tooltip()).toContain("● Tray test · ");

    await driver.execute(
      `document.querySelector('[aria-label="Pause timer for Tray test"]').click();`,
    );
    await waitFor("the label to clear", async () => (await property(app, "XAyatanaLabel")) === "");
    expect(await property(app, "Title")).toBe("");
    expect(await property(app, "IconName")).toBe("norva-symbolic");
  });
});
