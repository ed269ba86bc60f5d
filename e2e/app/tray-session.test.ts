// A session through the tray on xfce4-panel, as a user goes about it: a timer started in the
// popup, main closed and opened again from the tray menu, a second launch, then Export… from
// the tray menu. Each step must do what it says; and the harness fails the test on any GTK or
// GLib critical the program prints on the way.
import { afterAll, beforeAll, expect, it } from "vitest";
import {
  desktopForFile,
  switchToPage,
  waitFor,
  windowByRole,
  windowFacts,
  type RunningApp,
} from "./harness";
import { todayKey, writeStoredTasks } from "./resilience-fixtures";
import {
  centre,
  drawnBox,
  geometry,
  popups,
  startXfcePanel,
  windowOfClass,
  type Box,
  type Helper,
} from "./tray-fixtures/tray-desktop";

const { desktop, launch } = desktopForFile();
let panel: Helper;

const TASK = "Session task";

beforeAll(async () => {
  panel = await startXfcePanel(desktop, { dark: false });
});

afterAll(async () => {
  await panel?.stop();
});

async function click(at: { x: number; y: number }, button: 1 | 3) {
  await desktop.x("xdotool", [
    "mousemove",
    String(Math.round(at.x)),
    String(Math.round(at.y)),
    "click",
    String(button),
  ]);
}

async function windowOf(app: RunningApp, role: "main" | "popup") {
  const w = await windowByRole(desktop, app.pid, role);
  if (!w) throw new Error(`no ${role} window`);
  return { id: w.id, ...(await geometry(desktop, w.id)) };
}

/** Right-clicks the icon and returns the menu the panel opens. */
async function openMenu(icon: Box) {
  const before = await popups(desktop);
  await click(centre(icon), 3);
  return waitFor("the menu", async () => {
    const opened = [...(await popups(desktop))].filter(
      ([id, g]) => !before.has(id) || before.get(id)!.y !== g.y,
    );
    return opened.length > 0 && opened.map(([, g]) => g).sort((a, b) => b.height - a.height)[0];
  });
}

/** The nth of the menu's five entries: Open Norva, Export…, Import…, Start at login, Quit. */
const entry = (menu: Box, n: number) => ({
  x: menu.x + menu.width / 2,
  y: menu.y + (menu.height * (2 * n + 1)) / 10,
});

it("starts a timer in the popup, reopens main from the menu and a second launch, and exports", async () => {
  writeStoredTasks(desktop, [
    {
      id: "session",
      name: TASK,
      date: todayKey(),
      completed: false,
      totalFocusTime: 0,
      isRunning: false,
      startedAt: null,
      focusIntervals: [],
    },
  ]);
  const app = await launch({ automation: true });
  const icon = await waitFor("the icon in the panel", async () => {
    const bar = await windowOfClass(desktop, "xfce4-panel");
    // Inside the panel's 1-pixel border, whatever is drawn is the only item: ours.
    return drawnBox(desktop, {
      x: bar.x + 1,
      y: bar.y + 1,
      width: bar.width - 2,
      height: bar.height - 2,
    });
  });
  await waitFor("main to be shown", async () => (await windowOf(app, "main")).mapped);

  // The timer starts with a click on the popup's play button, where the page draws it.
  await click(centre(icon), 1);
  const popup = await waitFor("the popup", async () => {
    const g = await windowOf(app, "popup");
    return g.mapped && g;
  });
  await switchToPage(app, "popup");
  const play = await waitFor("the popup's play button", () =>
    app.driver!.execute<{ x: number; y: number } | false>(
      `const b = document.querySelector('[aria-label="Play timer for ${TASK}"]');
       if (!b) return false;
       const r = b.getBoundingClientRect();
       return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`,
    ),
  );
  await click({ x: popup.x + play.x, y: popup.y + play.y }, 1);
  await waitFor("the timer to run", () =>
    app.driver!.execute<boolean>(
      `return !!document.querySelector('[aria-label="Pause timer for ${TASK}"]');`,
    ),
  );

  // Main closed (the popup hides as main takes the focus), and opened from the tray menu.
  const main = await windowOf(app, "main");
  await desktop.x("xdotool", ["windowactivate", "--sync", main.id, "key", "alt+F4"]);
  await waitFor("main to hide", async () => !(await windowOf(app, "main")).mapped);
  expect((await windowOf(app, "popup")).mapped).toBe(false);
  await click(entry(await openMenu(icon), 0), 1);
  await waitFor("main to show", async () => (await windowOf(app, "main")).mapped);

  // A second launch hands over to the first and ends; main stays, in front.
  const second = await launch();
  expect(await second.exited).toBe(0);
  await waitFor("main to be focused", async () => (await windowFacts(desktop, main.id)).active);

  // Export… opens Settings at its data section in main, the timer still running.
  await click(entry(await openMenu(icon), 1), 1);
  await switchToPage(app, "main");
  await waitFor("the data section", () =>
    app.driver!.execute<boolean>(
      `const dialog = document.querySelector('[role="dialog"]');
       return !!dialog && dialog.textContent.includes("Your data");`,
    ),
  );
  expect(
    await app.driver!.execute<boolean>(
      `return !!document.querySelector('[aria-label="Pause timer for ${TASK}"]');`,
    ),
  ).toBe(true);
  expect((await windowOf(app, "main")).mapped).toBe(true);
});
