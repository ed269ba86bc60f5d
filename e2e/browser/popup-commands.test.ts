// The popup's window commands and menu-bar title, sent to a recording stand-in for the host.
import { afterEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { hostMessages, recordingHost, settled, startSession, type Session } from "./harness";
import { eventually, seedTasks, storedTasks, task } from "./tasks-fixtures";

let session: Session | undefined;
afterEach(async () => {
  await session?.close();
  session = undefined;
});

async function startPopupSession(failing: boolean): Promise<Session> {
  session = await startSession({
    initScript: recordingHost(failing),
    viewport: { width: 320, height: 400 },
  });
  return session;
}

async function openPopup(failing = false): Promise<Page> {
  return (await startPopupSession(failing)).open("/?mode=popup");
}

/**
 * The popup on a fake clock: loaded at `loadedAt`, then held at `pausedAt`; with `main`, the
 * main window's page beside it on the same clock and storage, as the host loads both.
 */
async function openPopupOnClock(loadedAt: Date, pausedAt: Date): Promise<Page>;
async function openPopupOnClock(
  loadedAt: Date,
  pausedAt: Date,
  withMain: true,
): Promise<{ popup: Page; main: Page }>;
async function openPopupOnClock(loadedAt: Date, pausedAt: Date, withMain = false) {
  const { context, baseUrl } = await startPopupSession(false);
  const open = async (path: string) => {
    const page = await context.newPage();
    await page.clock.install({ time: loadedAt });
    await page.goto(baseUrl + path);
    await page.clock.pauseAt(pausedAt);
    return page;
  };
  const popup = await open("/?mode=popup");
  return withMain ? { popup, main: await open("/") } : popup;
}

const messages = hostMessages;
// The window commands the user's clicks sent, without the title and timer, the page's drawn
// report and the store's start-up question about the host's start copy.
const NOT_CLICKS = ["update_menu_bar_title", "update_timer_state", "page_drawn", "get_start_copy"];
const windowCommands = async (page: Page) =>
  (await messages(page)).filter((m) => !NOT_CLICKS.includes(m.command));
const titles = async (page: Page) =>
  (await messages(page))
    .filter((m) => m.command === "update_menu_bar_title")
    .map((m) => m.args.title);

describe("window commands", () => {
  it("close, Open Full App and Quit each send their command with no arguments", async () => {
    const page = await openPopup();
    await page.getByRole("button", { name: "Close popup" }).click();
    await page.getByRole("button", { name: "Open Full App" }).click();
    const quit = page.getByRole("button", { name: "Quit Norva" });
    expect(await quit.getAttribute("title")).toBe("Quit Norva");
    expect(await quit.textContent()).toBe("Quit");
    await quit.click();
    expect(await windowCommands(page)).toEqual([
      { command: "close_popup_window", args: {} },
      { command: "open_main_window", args: {} },
      { command: "quit_app", args: {} },
    ]);
  });

  it("a host that refuses the commands changes nothing in the popup", async () => {
    const page = await openPopup(true);
    await seedTasks(page, [task("Alpha")]);
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    const before = await page.locator("main").innerHTML();
    await page.getByRole("button", { name: "Open Full App" }).click();
    await page.getByRole("button", { name: "Quit Norva" }).click();
    await page.getByRole("button", { name: "Close popup" }).click();
    // Every refusal has come back once the host has seen all three calls and the page has drawn.
    await expect
      .poll(async () => (await windowCommands(page)).map((m) => m.command))
      .toEqual(["open_main_window", "quit_app", "close_popup_window"]);
    await settled(page);
    expect(errors).toEqual([]);
    expect(await page.locator("main").innerHTML()).toBe(before);
  });
});

describe("running task", () => {
  it("starts in the popup, the main window tells the host the title and timer, and the row counts up while the host counts the title", async () => {
    const { popup: page, main } = await openPopupOnClock(
      new Date(2025, 11, 5, 10, 0, 0),
      new Date(2025, 11, 5, 10, 5, 0),
      true,
    );
    await seedTasks(page, [
      task("Deep work", { date: "2025-12-05", totalFocusTime: 3600 }),
      task("Other", { date: "2025-12-05" }),
    ]);

    await page.getByRole("button", { name: "Play timer for Deep work" }).click();
    const row = page.locator('[data-slot="popup-task-row"]').first();
    expect(await row.getAttribute("class")).toContain("border-emerald-500/50");
    const pause = page.getByRole("button", { name: "Pause timer for Deep work" });
    expect(await pause.getAttribute("data-slot")).toBe("button");

    await eventually(async () => (await titles(main)).at(-1)).toBe("● Deep work · 01:00:00");
    const timer = (await messages(main)).filter((m) => m.command === "update_timer_state").at(-1);
    expect(typeof timer?.args.runningId).toBe("string");
    expect(timer?.args).toMatchObject({
      runningName: "Deep work",
      runningFocusMs: 3_600_000,
      todayFocusMs: 3_600_000,
      todayCounting: true,
    });
    const before = (await messages(main)).length;
    // One second at a time: React would fold several ticks fired at once into one drawing.
    for (const second of [1, 2, 3]) {
      await page.clock.runFor(1000);
      await eventually(async () => row.locator('[data-slot="task-time"]').textContent()).toBe(
        `01:00:0${second}`,
      );
    }
    // The passing seconds are the host's to count: nothing crossed to it.
    expect(await messages(main)).toHaveLength(before);
    // The other row stays still.
    expect(await page.locator('[data-slot="task-time"]').nth(1).textContent()).toBe("00:00:00");

    await pause.click();
    await page.getByRole("button", { name: "Play timer for Deep work" }).waitFor();
    await eventually(async () => (await titles(main)).at(-1)).toBe("");

    // Deleting the running task takes the title away too.
    await page.getByRole("button", { name: "Play timer for Other" }).click();
    await eventually(async () => (await titles(main)).at(-1)).toBe("● Other · 00:00:00");
    await page.getByRole("button", { name: "Delete Other" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Yes, Delete" }).click();
    await eventually(async () => (await titles(main)).at(-1)).toBe("");
    // One window tells the host: two would race.
    expect(await titles(page)).toEqual([]);
    expect(await page.locator('[data-slot="task-name"]').allTextContents()).toEqual(["Deep work"]);
  });

  it("adds to the new day after midnight in a popup loaded the day before", async () => {
    const page = await openPopupOnClock(
      new Date(2025, 11, 5, 23, 50, 0),
      new Date(2025, 11, 5, 23, 59, 50),
    );
    await seedTasks(page, [task("Late task", { date: "2025-12-05" })]);
    expect(await page.locator('[data-slot="task-name"]').allTextContents()).toEqual(["Late task"]);

    await page.clock.runFor(20_000);
    const field = page.getByRole("textbox", { name: "Task name" });
    await field.fill("Late task"); // the name is free on the new day
    await field.press("Enter");
    expect(await page.getByRole("alert").count()).toBe(0);
    expect(await page.locator('[data-slot="task-name"]').allTextContents()).toEqual(["Late task"]);
    expect((await storedTasks(page)).map((t) => t.date)).toEqual(["2025-12-05", "2025-12-06"]);
    expect(await page.locator('[data-slot="popup-count"]').textContent()).toBe("1");
  });
});
