// The popup page beside the main page in one browser context: two windows over one local storage.
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import {
  dayKey,
  freshPagesEachTest,
  rowNames,
  seedTasks,
  storedTasks,
  task,
  eventually,
  pendingRowsMovable,
} from "./tasks-fixtures";
import { drawn } from "./harness";

let main: Page;
let popup: Page;
freshPagesEachTest(async (open) => {
  main = await open("/");
  popup = await open("/?mode=popup");
  await popup.setViewportSize({ width: 320, height: 400 });
  await drawn(popup);
});

const popupNames = () =>
  popup.locator('[data-slot="popup-task-row"] [data-slot="task-name"]').allTextContents();
const badge = () => popup.locator('[data-slot="popup-count"]').textContent();
const mainTab = (name: RegExp) => main.getByRole("tab", { name });

async function seedBoth(tasks: ReturnType<typeof task>[]) {
  await seedTasks(main, tasks);
  await popup.reload();
  // Both pages drawn (and so listening) before either acts.
  await main.getByRole("tab", { name: /^Pending/ }).waitFor();
  await popup.locator('[data-slot="popup-count"]').waitFor();
}

describe("popup list", () => {
  it("shows the empty state and a badge of 0 with no open task today", async () => {
    await seedBoth([
      task("Done", { completed: true }),
      task("Old", { date: dayKey(-1), isRunning: true, startedAt: Date.now() }),
    ]);
    expect(await popup.getByText("No pending tasks for today", { exact: true }).isVisible()).toBe(
      true,
    );
    expect(await badge()).toBe("0");
    expect(await popup.getByRole("heading", { level: 1 }).textContent()).toBe("Today's Tasks");
    expect(
      await popup.evaluate(() => [
        document.documentElement.style.background,
        document.body.style.background,
      ]),
    ).toEqual(["transparent", "transparent"]);
  });

  it("lists the first five open tasks of today; completing one brings the sixth in", async () => {
    const names = ["One", "Two", "Three", "Four", "Five", "Six", "Seven"];
    await seedBoth([
      task("Yesterday's", { date: dayKey(-1) }),
      task("Finished", { completed: true }),
      ...names.map((name) => task(name)),
    ]);
    expect(await popupNames()).toEqual(names.slice(0, 5));
    expect(await badge()).toBe("5");

    await popup.getByRole("checkbox", { name: "Mark Two as completed" }).click();
    await eventually(popupNames).toEqual(["One", "Three", "Four", "Five", "Six"]);
    expect(await badge()).toBe("5");
    // The main window follows without being touched.
    await eventually(() => mainTab(/^Pending/).textContent()).toBe("Pending (6)");
    expect(await mainTab(/^Completed/).textContent()).toBe("Completed (2)");
  });
});

describe("changes travel between the windows", () => {
  beforeEach(async () => {
    await seedBoth([
      task("Old run", { date: dayKey(-1), isRunning: true, startedAt: Date.now() - 60_000 }),
      task("Alpha"),
      task("Beta"),
      task("Gamma"),
    ]);
  });

  it("a timer started in the popup runs in the main window and stops the other day's timer", async () => {
    await popup.getByRole("button", { name: "Play timer for Beta" }).click();
    const popupPause = popup.getByRole("button", { name: "Pause timer for Beta" });
    expect(await popupPause.getAttribute("title")).toBe("Pause");
    await main.getByRole("button", { name: "Pause timer for Beta" }).waitFor();
    const stored = await storedTasks(main);
    expect(stored.find((t) => t.name === "Old run")).toMatchObject({ isRunning: false });
    expect(await popup.getByText("Old run").count()).toBe(0);

    // The popup's row counts up every second.
    const time = popup
      .locator('[data-slot="popup-task-row"]')
      .filter({ hasText: "Beta" })
      .locator('[data-slot="task-time"]');
    await popup.waitForFunction(
      (el) => el?.textContent === "00:00:02",
      await time.elementHandle(),
      {
        timeout: 4000,
      },
    );

    await main.getByRole("button", { name: "Pause timer for Beta" }).click();
    await popup.getByRole("button", { name: "Play timer for Beta" }).waitFor();
  });

  it("adding, renaming, ticking and deleting in either window shows in the other", async () => {
    // Add in the main window.
    await main.getByRole("textbox", { name: "Task name" }).fill("Delta");
    await main.getByRole("textbox", { name: "Task name" }).press("Enter");
    await eventually(popupNames).toEqual(["Alpha", "Beta", "Gamma", "Delta"]);

    // Add in the popup, with its own duplicate check.
    const popupField = popup.getByRole("textbox", { name: "Task name" });
    expect(await popupField.getAttribute("placeholder")).toBe("Add a task for Today...");
    await popupField.fill("alpha");
    await popupField.press("Enter");
    expect(await popup.getByRole("alert").textContent()).toBe(
      "A task with this name already exists for this date.",
    );
    await popupField.fill("Epsilon");
    await popupField.press("Enter");
    await eventually(() => rowNames(main, "Pending tasks")).toEqual([
      "Alpha",
      "Beta",
      "Gamma",
      "Delta",
      "Epsilon",
    ]);
    expect(await badge()).toBe("5");

    // Rename in the popup.
    await popup.getByRole("button", { name: "Rename Gamma" }).click();
    const renameField = popup.getByRole("textbox", { name: "New name for Gamma" });
    await renameField.fill("Gamma two");
    await renameField.press("Enter");
    await eventually(() => rowNames(main, "Pending tasks")).toContain("Gamma two");

    // Tick in the main window: the popup drops it and pulls no sixth (there is none).
    await main.getByRole("checkbox", { name: "Mark Alpha as completed" }).click();
    await eventually(popupNames).toEqual(["Beta", "Gamma two", "Delta", "Epsilon"]);
    expect(await badge()).toBe("4");

    // Delete from the popup after confirming.
    await popup.getByRole("button", { name: "Delete Beta" }).click();
    const dialog = popup.getByRole("alertdialog");
    expect(await dialog.locator('[data-slot="alert-dialog-description"]').textContent()).toBe(
      "Are you sure you want to delete “Beta”?",
    );
    await dialog.getByRole("button", { name: "Yes, Delete" }).click();
    await dialog.waitFor({ state: "detached" });
    await eventually(() => rowNames(main, "Pending tasks")).toEqual([
      "Gamma two",
      "Delta",
      "Epsilon",
    ]);
    expect(await mainTab(/^Pending/).textContent()).toBe("Pending (3)");
  });

  it("reordering in the main window reorders the popup", async () => {
    await pendingRowsMovable(main);
    const gamma = main
      .getByRole("list", { name: "Pending tasks" })
      .getByRole("listitem")
      .filter({ hasText: "Gamma" });
    await gamma.focus();
    await main.keyboard.press("Space");
    await main.keyboard.press("Home");
    await main.keyboard.press("Space");
    await eventually(popupNames).toEqual(["Gamma", "Alpha", "Beta"]);
  });

  it("confirming the deletion of a task the other window already removed deletes nothing else", async () => {
    await popup.getByRole("button", { name: "Delete Alpha" }).click();
    await main.getByRole("button", { name: "Delete Alpha" }).click();
    await main.getByRole("alertdialog").getByRole("button", { name: "Yes, Delete" }).click();
    await eventually(async () => (await storedTasks(main)).map((t) => t.name)).toEqual([
      "Old run",
      "Beta",
      "Gamma",
    ]);
    await popup.getByRole("alertdialog").getByRole("button", { name: "Yes, Delete" }).click();
    await popup.getByRole("alertdialog").waitFor({ state: "detached" });
    expect(await popupNames()).toEqual(["Beta", "Gamma"]);
    expect((await storedTasks(main)).map((t) => t.name)).toEqual(["Old run", "Beta", "Gamma"]);
  });
});
