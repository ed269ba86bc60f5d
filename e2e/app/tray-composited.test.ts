// The popup on a composited desktop: xcompmgr runs before the program starts, so the popup
// gets a window with an alpha channel, and the desktop shows through the corners its rounded
// panel leaves clear. It is opened as a user opens it, with a click on the icon in tint2's X11
// tray.
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  bothPagesRendered,
  killEverything,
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
  geometry,
  popupWindow,
  startCompositor,
  startTint2,
  xembedIcon,
  type Box,
  type Helper,
} from "./tray-fixtures/tray-desktop";

type Point = [number, number];
type Colour = [number, number, number];

/** Grabs the whole screen into a file named `name`. */
async function grabScreen(desktop: Desktop, name: string): Promise<string> {
  const shot = join(desktop.home, `${name}.png`);
  await desktop.x("import", ["-window", "root", shot]);
  return shot;
}

/** The colour at each point of a grab. */
async function coloursIn(desktop: Desktop, shot: string, points: Point[]): Promise<Colour[]> {
  const crops = points
    .map(([x, y]) => `\\( -clone 0 -crop 1x1+${Math.round(x)}+${Math.round(y)} +repage \\)`)
    .join(" ");
  const text = await desktop.x("bash", [
    "-c",
    `convert ${shot} ${crops} -delete 0 +append -depth 8 txt:-`,
  ]);
  return [...text.matchAll(/#([0-9A-F]{2})([0-9A-F]{2})([0-9A-F]{2})/g)].map(
    (m) => m.slice(1, 4).map((hex) => parseInt(hex, 16)) as Colour,
  );
}

/** Close enough to be the same colour under a faint shadow's edge. */
const near = (a: Colour, b: Colour) => a.every((v, i) => Math.abs(v - b[i]!) <= 16);

/** The window's four corner pixels, which the panel's rounding leaves clear. */
const corners = ({ x, y, width, height }: Box): Point[] => [
  [x, y],
  [x + width - 1, y],
  [x, y + height - 1],
  [x + width - 1, y + height - 1],
];

describe("the popup on a composited desktop", () => {
  let desktop: Desktop;
  let compositor: Helper;
  let tray: Helper;
  let app: RunningApp;
  let icon: Box;

  beforeAll(async () => {
    desktop = await startDesktop();
    compositor = await startCompositor(desktop);
    tray = await startTint2(desktop, { background: "#202020" });
    app = await startApp(desktop, { automation: true });
    icon = await waitFor("the icon in the tray", () => xembedIcon(desktop, app));
  });

  afterAll(async () => {
    await app?.stop();
    await tray?.stop();
    await compositor?.stop();
    await desktop?.close();
    await killEverything();
  });

  it("shows the desktop through the panel's rounded corners, at the first show and later ones", async () => {
    // The popup's page is drawn once while the window is hidden, before any click: the
    // state a user's first click meets.
    await bothPagesRendered(app);
    for (const handle of await app.driver!.handles()) {
      await app.driver!.switchTo(handle);
      if ((await app.driver!.url()).includes("mode=popup")) break;
    }
    await waitFor("the popup's page to be painted, hidden", () =>
      app.driver!.execute<boolean>(
        `return performance.getEntriesByType("paint").length > 0 &&
                document.visibilityState === "hidden";`,
      ),
    );
    // Main, shown at start, is closed (it hides) so that plain desktop lies behind the popup.
    const main = (await windowByRole(desktop, app.pid, "main"))!;
    await desktop.x("xdotool", ["windowactivate", "--sync", main.id, "key", "alt+F4"]);
    await waitFor("main to hide", async () => !(await geometry(desktop, main.id)).mapped);
    const id = (await windowByRole(desktop, app.pid, "popup"))!.id;
    expect(await desktop.x("xwininfo", ["-id", id])).toMatch(/Depth: 32\b/);

    for (const show of ["first", "second"]) {
      // The desktop where the popup is about to open.
      const before = await grabScreen(desktop, `before-${show}`);
      await click(desktop, centre(icon), 1);
      const shown = await waitFor("the popup", async () => {
        const g = await popupWindow(desktop, app);
        return g.mapped && g;
      });
      // The four corners, and a point of the panel's header.
      const points = [...corners(shown), [shown.x + shown.width / 2, shown.y + 40] as Point];
      const behind = await coloursIn(desktop, before, points);
      let colours: Colour[] = [];
      // Once the panel is drawn (its header no longer shows the desktop), each corner shows
      // the desktop as it was before the popup opened, not the window's own background.
      const seen = await waitFor(
        `the corners to show the desktop at the ${show} show`,
        async () => {
          colours = await coloursIn(desktop, await grabScreen(desktop, "shown"), points);
          const drawn = !near(colours[4]!, behind[4]!);
          return drawn && colours.slice(0, 4).every((c, i) => near(c, behind[i]!)) && colours;
        },
        10_000,
      ).catch(async (error: Error) => {
        await desktop.screenshot(`popup-composited-${show}-failed`);
        throw new Error(
          `${error.message}: read ${JSON.stringify(colours)}, desktop ${JSON.stringify(behind)}`,
        );
      });
      expect(seen.slice(0, 4).map((corner, i) => near(corner, behind[i]!))).toEqual([
        true,
        true,
        true,
        true,
      ]);
      await desktop.screenshot(`popup-composited-${show}`);

      await click(desktop, centre(icon), 1);
      await waitFor("the popup to hide", async () => !(await popupWindow(desktop, app)).mapped);
    }
  });
});
