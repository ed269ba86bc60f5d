// The tray item in real panels under Xvfb: xfce4-panel (StatusNotifierItem, panel at the
// top) and tint2 (X11 tray only, panel at the bottom), each light and dark. Clicks go
// through xdotool, as a user's would.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  killEverything,
  sleep,
  startApp,
  startDesktop,
  waitFor,
  windowByRole,
  windowsOf,
  type Desktop,
  type RunningApp,
} from "./harness";
import {
  centre,
  drawnBox,
  geometry,
  greyRange,
  popups,
  startFakeWatcher,
  startTint2,
  startXfcePanel,
  windowOfClass,
  workArea,
  type Box,
  type Helper,
} from "./tray-fixtures/tray-desktop";

const SCREEN_WIDTH = 1280;
const POPUP = { width: 320, height: 400 };

interface PanelCase {
  name: string;
  dark: boolean;
  route: "sni" | "xembed";
  start(desktop: Desktop): Promise<Helper>;
}

const panels: PanelCase[] = [
  {
    name: "xfce4-panel, light",
    dark: false,
    route: "sni",
    start: (d) => startXfcePanel(d, { dark: false }),
  },
  {
    name: "xfce4-panel, dark",
    dark: true,
    route: "sni",
    start: (d) => startXfcePanel(d, { dark: true }),
  },
  {
    name: "tint2, dark",
    dark: true,
    route: "xembed",
    start: (d) => startTint2(d, { background: "#202020" }),
  },
  {
    name: "tint2, light",
    dark: false,
    route: "xembed",
    start: (d) => startTint2(d, { background: "#ededed" }),
  },
];

/** The icon window the X11 tray embedded: the program's only small window. */
async function xembedIcon(desktop: Desktop, app: RunningApp) {
  for (const w of await windowsOf(desktop, app.pid)) {
    if (w.mapped && !w.role && w.width <= 64 && w.height <= 64 && w.width > 1) {
      return geometry(desktop, w.id);
    }
  }
  return undefined;
}

async function popupWindow(desktop: Desktop, app: RunningApp) {
  const w = await windowByRole(desktop, app.pid, "popup");
  if (!w) throw new Error("no popup window");
  return geometry(desktop, w.id);
}

async function click(desktop: Desktop, at: { x: number; y: number }, button: 1 | 3) {
  await desktop.x("xdotool", [
    "mousemove",
    String(Math.round(at.x)),
    String(Math.round(at.y)),
    "click",
    String(button),
  ]);
}

/** Pixels of `box` on the screen, saved as a PNG to compare. */
async function grab(desktop: Desktop, box: Box, name: string) {
  const file = join(desktop.home, `${name}.png`);
  const crop = `${box.width}x${box.height}+${box.x}+${box.y}`;
  await desktop.x("bash", [
    "-c",
    `import -window root png:- | convert png:- -crop ${crop} +repage ${file}`,
  ]);
  return file;
}

/** How many pixels differ between two grabs of the same box, by more than `fuzz` if given. */
async function differingPixels(desktop: Desktop, a: string, b: string, fuzz = "0%") {
  // compare exits 1 when the images differ; the count goes to stderr.
  const out = await desktop.x("bash", [
    "-c",
    `compare -fuzz ${fuzz} -metric AE ${a} ${b} null: 2>&1 || true`,
  ]);
  return Number(out.trim().split(/\s/)[0]);
}

/** Seeds one task for today in the main page and starts (or pauses) its timer. */
async function seedTask(app: RunningApp) {
  await app.driver!.execute(`
    const d = new Date();
    const date = [d.getFullYear(), String(d.getMonth() + 1).padStart(2, "0"),
                  String(d.getDate()).padStart(2, "0")].join("-");
    localStorage.setItem("norva-tasks", JSON.stringify([{ id: "panel-test", name: "Panel test",
      date, completed: false, totalFocusTime: 0, isRunning: false, startedAt: null,
      focusIntervals: [] }]));
    setTimeout(() => location.reload(), 0);`);
}

async function pressTimer(app: RunningApp, label: "Play" | "Pause") {
  await waitFor(`the ${label} button`, () =>
    app.driver!.execute<boolean>(
      `const b = document.querySelector('[aria-label="${label} timer for Panel test"]');
       if (b) b.click();
       return !!b;`,
    ),
  );
}

/** Right-clicks the icon and returns the menu window that opens. */
async function openMenu(desktop: Desktop, icon: Box) {
  const before = await popups(desktop);
  await click(desktop, centre(icon), 3);
  return waitFor("the menu", async () => {
    const now = [...(await popups(desktop))].filter(
      ([id, g]) => !before.has(id) || before.get(id)!.y !== g.y,
    );
    return now.length > 0 && now.map(([, g]) => g).sort((a, b) => b.height - a.height)[0];
  });
}

describe.each(panels)("the tray item in $name", (panel) => {
  let desktop: Desktop;
  let host: Helper;
  let app: RunningApp;
  let icon: Box;

  beforeAll(async () => {
    desktop = await startDesktop();
    host = await panel.start(desktop);
    app = await startApp(desktop, { automation: true });
    icon = await waitFor("the icon in the panel", async () => {
      if (panel.route === "xembed") return xembedIcon(desktop, app);
      const bar = await windowOfClass(desktop, "xfce4-panel");
      // Inside the panel's 1-pixel border, whatever is drawn is the only item: ours.
      return drawnBox(desktop, {
        x: bar.x + 1,
        y: bar.y + 1,
        width: bar.width - 2,
        height: bar.height - 2,
      });
    });
  });

  afterAll(async () => {
    await app?.stop();
    await host?.stop();
    await desktop?.close();
    await killEverything();
  });

  it("draws the icon in the panel's foreground colour", async () => {
    // Behind an X11 icon the host samples the panel a moment after the icon is laid out, so
    // the icon may first be drawn in the theme's colour.
    const { min, max } = await waitFor(
      "the icon in the panel's foreground colour",
      async () => {
        const range = await greyRange(desktop, (await drawnBox(desktop, icon)) ?? icon);
        return (panel.dark ? (range.max ?? 0) > 0.75 : (range.min ?? 1) < 0.3) && range;
      },
      5000,
    );
    if (panel.dark) expect(max).toBeGreaterThan(0.75);
    else expect(min).toBeLessThan(0.3);
    await desktop.screenshot(`tray-${panel.route}-${panel.dark ? "dark" : "light"}`);
  });

  it("drops the popup 4 px off the icon, centred, inside the margins; a second click hides it", async () => {
    const c = centre(icon);
    await click(desktop, c, 1);
    const shown = await waitFor("the popup", async () => {
      const g = await popupWindow(desktop, app);
      return g.mapped && g;
    });
    await desktop.screenshot(`tray-${panel.route}-${panel.dark ? "dark" : "light"}-popup`);

    expect([shown.width, shown.height]).toEqual([POPUP.width, POPUP.height]);
    expect(shown.x).toBeGreaterThanOrEqual(8);
    expect(shown.x + shown.width).toBeLessThanOrEqual(SCREEN_WIDTH - 8);
    if (panel.route === "xembed") {
      // The X11 tray gives the exact icon rectangle; tint2 sits at the bottom, so the
      // popup opens above the icon.
      expect(Math.abs(shown.x + shown.width / 2 - c.x)).toBeLessThanOrEqual(1);
      expect(shown.y + shown.height).toBe(icon.y - 4);
    } else {
      // StatusNotifierItem hosts give the click point; the icon spans the panel's strip.
      const area = await workArea(desktop);
      expect(shown.x + shown.width / 2).toBe(Math.round(c.x));
      expect(shown.y).toBe(area.y + 4);
    }

    await click(desktop, c, 1);
    await waitFor("the popup to hide", async () => !(await popupWindow(desktop, app)).mapped);
  });

  it("shows a running timer in the icon itself, and no tooltip over the popup", async () => {
    // A little around the idle drawing, where the running one may reach.
    const slot = { x: icon.x - 2, y: icon.y - 2, width: icon.width + 4, height: icon.height + 4 };
    const idle = await grab(desktop, slot, "idle");
    await seedTask(app);
    await pressTimer(app, "Play");
    const name = `tray-${panel.route}-${panel.dark ? "dark" : "light"}`;
    const changed = await waitFor("the running icon", async () => {
      const n = await differingPixels(desktop, idle, await grab(desktop, slot, "running"));
      return n > slot.width * slot.height * 0.15 && n;
    });
    expect(changed).toBeGreaterThan(0);
    await desktop.screenshot(`${name}-running`);

    // The pointer rests on the icon after the click that opens the popup.
    const before = await popups(desktop);
    await click(desktop, centre(icon), 1);
    await waitFor("the popup", async () => (await popupWindow(desktop, app)).mapped);
    await sleep(2500);
    const opened = [...(await popups(desktop)).keys()].filter((id) => !before.has(id));
    await desktop.screenshot(`${name}-running-popup`);
    expect(opened).toEqual([]);
    await click(desktop, centre(icon), 1);
    await waitFor("the popup to hide", async () => !(await popupWindow(desktop, app)).mapped);

    await pressTimer(app, "Pause");
    // xfce4-panel's first drawing of the idle icon sometimes blends its edges a few levels
    // (under 5 %) off its later drawings of the same icon; the running face is far off both.
    await waitFor("the idle icon again", async () => {
      const n = await differingPixels(desktop, idle, await grab(desktop, slot, "paused"), "8%");
      return n < slot.width * slot.height * 0.02;
    });
  });

  it.runIf(panel.route === "xembed")(
    "leaves the X11 tray while a StatusNotifierItem host is on the bus, and comes back",
    async () => {
      const watcher = await startFakeWatcher(desktop);
      try {
        await waitFor("registration", () =>
          watcher.registrations().some((name) => name?.includes(`-${app.pid}-`)),
        );
        await waitFor("the X11 icon to go", async () => !(await xembedIcon(desktop, app)));
      } finally {
        await watcher.stop();
      }
      icon = await waitFor("the X11 icon to come back", () => xembedIcon(desktop, app));
    },
  );

  it("opens the menu on a right click: Open Norva, Export…, Import…, Start at login, Quit; Quit exits 0", async () => {
    const main = (await windowByRole(desktop, app.pid, "main"))!;
    // Alt+F4 makes openbox ask main to close; it hides.
    await desktop.x("xdotool", ["windowactivate", "--sync", main.id, "key", "alt+F4"]);
    await waitFor("main to hide", async () => !(await geometry(desktop, main.id)).mapped);

    let menu = await openMenu(desktop, icon);
    await desktop.screenshot(`tray-${panel.route}-${panel.dark ? "dark" : "light"}-menu`);
    expect((await popupWindow(desktop, app)).mapped).toBe(false);
    const entry = (menu: Box, n: number) => ({
      x: menu.x + menu.width / 2,
      y: menu.y + (menu.height * (2 * n + 1)) / 10,
    });
    await click(desktop, entry(menu, 0), 1);
    await waitFor("main to show", async () => (await geometry(desktop, main.id)).mapped);

    menu = await openMenu(desktop, icon);
    await click(desktop, entry(menu, 3), 1);
    const autostart = join(desktop.env.XDG_CONFIG_HOME!, "autostart/dev.norva.Norva.desktop");
    await waitFor("the autostart entry", () => existsSync(autostart));
    menu = await openMenu(desktop, icon);
    await desktop.screenshot(`tray-${panel.route}-${panel.dark ? "dark" : "light"}-menu-checked`);
    await click(desktop, entry(menu, 3), 1);
    await waitFor("the autostart entry to go", () => !existsSync(autostart));

    menu = await openMenu(desktop, icon);
    await click(desktop, entry(menu, 4), 1);
    expect(await app.exited).toBe(0);
  });
});
