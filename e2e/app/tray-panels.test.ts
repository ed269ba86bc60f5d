// The tray item in real panels under Xvfb: xfce4-panel (StatusNotifierItem, panel at the
// top) and tint2 (X11 tray only, panel at the bottom), each light and dark, then the menu of
// each at the bottom edge with a timer running. Clicks go through xdotool, as a user's would.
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
  type Desktop,
  type RunningApp,
} from "./harness";
import {
  centre,
  click,
  drawnBox,
  itemProperty,
  geometry,
  greyRange,
  openMenu,
  popups,
  popupWindow,
  pressTimer,
  seedTask,
  startFakeWatcher,
  startTint2,
  startXfcePanel,
  workArea,
  xembedIcon,
  xfceIcon,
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
      // In xfce4-panel the tray is the panel's only plugin, and ours its only item.
      return panel.route === "xembed" ? xembedIcon(desktop, app) : xfceIcon(desktop);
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

// At the bottom edge the menu opens above the icon, where the pointer's tooltip goes too.
// xfce4-panel draws the menu itself and tells the item only that it is about to show it;
// tint2's menu is the program's own.
const bottomPanels: {
  name: string;
  start(desktop: Desktop): Promise<Helper>;
  icon(desktop: Desktop, app: RunningApp): Promise<Box | undefined>;
}[] = [
  {
    name: "xfce4-panel",
    start: (d) => startXfcePanel(d, { dark: false, edge: "bottom" }),
    icon: (d) => xfceIcon(d),
  },
  {
    name: "tint2",
    start: (d) => startTint2(d, { background: "#ededed" }),
    icon: (d, app) => xembedIcon(d, app),
  },
];

const overlaps = (a: Box, b: Box) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

describe.each(bottomPanels)("the tray menu in $name at the bottom edge", (panel) => {
  let desktop: Desktop;
  let host: Helper;
  let app: RunningApp;
  let icon: Box;

  /**
   * The item's text on the bus, "● name · time" while the timer runs: its label carries it
   * whether or not the tooltip may (on either route, the item is on the bus).
   */
  const itemText = () => itemProperty(desktop, app.pid, "XAyatanaLabel");

  beforeAll(async () => {
    desktop = await startDesktop();
    host = await panel.start(desktop);
    app = await startApp(desktop, { automation: true });
    icon = await waitFor("the icon in the panel", () => panel.icon(desktop, app));
    await seedTask(app);
    await pressTimer(app, "Play");
    await waitFor("the running time on the item", async () => (await itemText())?.startsWith("●"));
  });

  afterAll(async () => {
    await app?.stop();
    await host?.stop();
    await desktop?.close();
    await killEverything();
  });

  it("keeps the running timer's tooltip off the open menu, and gives it back once it closes", async () => {
    const menu = await openMenu(desktop, icon);
    expect(menu.y + menu.height).toBeLessThanOrEqual(icon.y);
    // The fault is time passing with the menu open: the tooltip came about 1.5 s after the
    // menu. Three changes of the running time are more than 2 s.
    const texts = new Set<string | undefined>();
    await waitFor(
      "the running time to change three times",
      async () => texts.add(await itemText()).size > 3,
      10_000,
    );
    const covering = [...(await popups(desktop)).values()].filter(
      (g) => !(g.x === menu.x && g.y === menu.y) && overlaps(g, menu),
    );
    await desktop.screenshot(`tray-bottom-${panel.name}-menu-running`);
    expect(covering).toEqual([]);

    await desktop.x("xdotool", ["key", "Escape"]);
    await waitFor(
      "the menu to close",
      async () =>
        ![...(await popups(desktop)).values()].some(
          (g) => g.x === menu.x && g.y === menu.y && g.height === menu.height,
        ),
    );
    // With the menu gone the pointer, still on the icon, gets the tooltip again.
    await desktop.x("xdotool", ["mousemove_relative", "--", "1", "0"]);
    const tooltip = await waitFor("the tooltip back", async () => {
      const shown = [...(await popups(desktop)).values()].filter((g) => !overlaps(g, icon));
      return shown.find((g) => Math.abs(g.x + g.width / 2 - centre(icon).x) < 200);
    });
    expect(tooltip.height).toBeLessThan(menu.height);
    await desktop.x("xdotool", ["mousemove", "0", "0"]);
  });
});
