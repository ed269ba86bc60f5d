// Adding, renaming, deleting and ticking off tasks in the main window's Tasks view.
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import {
  dayKey,
  freshPagesEachTest,
  rowNames,
  seedTasks,
  storedNames,
  storedTasks,
  task,
} from "./tasks-fixtures";
import { settled } from "./harness";

const DUPLICATE = "A task with this name already exists for this date.";

let page: Page;
freshPagesEachTest(async (open) => {
  page = await open("/");
});

const field = () => page.getByRole("textbox", { name: "Task name" });
const addButton = () => page.getByRole("button", { name: "Add", exact: true });
const alert = () => page.getByRole("alert");
const tab = (name: RegExp) => page.getByRole("tab", { name });
const borderColor = () => field().evaluate((el) => getComputedStyle(el).borderTopColor);

describe("adding", () => {
  it("refuses blank names, reports duplicates in amber and clears the message", async () => {
    await seedTasks(page, [task("Write report", { date: dayKey(-1) })]);
    await page.getByRole("heading", { name: "No pending tasks for Today" }).waitFor();
    expect(await field().getAttribute("placeholder")).toBe("Add a task for Today...");

    // Blank: the button stays disabled and Enter does nothing.
    expect(await addButton().isDisabled()).toBe(true);
    await field().fill("   ");
    expect(await addButton().isDisabled()).toBe(true);
    await field().press("Enter");
    expect(await alert().count()).toBe(0);
    expect(await storedNames(page)).toEqual(["Write report"]);

    // A name only taken on another day is accepted, trimmed, and replaces the empty state.
    await field().fill("  Write report ");
    await field().press("Enter");
    await page.getByRole("list", { name: "Pending tasks" }).waitFor();
    expect(await rowNames(page, "Pending tasks")).toEqual(["Write report"]);
    expect(await field().inputValue()).toBe("");
    expect(await tab(/^Pending/).textContent()).toBe("Pending (1)");
    expect((await storedTasks(page)).map((t) => [t.name, t.date])).toEqual([
      ["Write report", dayKey(-1)],
      ["Write report", dayKey(0)],
    ]);

    // Same name, other case, same day: message under the field, field amber, text kept.
    const plainBorder = await borderColor();
    await field().fill("write REPORT");
    await addButton().click();
    expect(await alert().textContent()).toBe(DUPLICATE);
    expect(await field().getAttribute("aria-invalid")).toBe("true");
    expect(await field().inputValue()).toBe("write REPORT");
    const amberBorder = await borderColor();
    expect(amberBorder).not.toBe(plainBorder);
    expect(amberBorder).toMatch(/70\.08/);

    // One more character clears the message at once.
    await field().press("x");
    expect(await alert().count()).toBe(0);
    expect(await field().getAttribute("aria-invalid")).toBe("false");

    // Changing the date clears it too but keeps the text.
    await field().fill("Write report");
    await field().press("Enter");
    await alert().waitFor();
    await page.getByRole("button", { name: "Yesterday" }).click();
    await alert().waitFor({ state: "detached" });
    expect(await field().inputValue()).toBe("Write report");
    expect(await field().getAttribute("placeholder")).toBe("Add a task for Yesterday...");
  });
});

describe("renaming", () => {
  beforeEach(async () => {
    await seedTasks(page, [task("Alpha"), task("Beta")]);
  });

  it("saves with Enter, cancels with Escape and keeps the form open on bad names", async () => {
    await page.getByRole("button", { name: "Rename Alpha" }).click();
    const input = page.getByRole("textbox", { name: "New name for Alpha" });
    expect(await input.inputValue()).toBe("Alpha");
    expect(await input.evaluate((el) => el === document.activeElement)).toBe(true);

    // Escape drops the edit.
    await input.fill("Gamma");
    await input.press("Escape");
    await input.waitFor({ state: "detached" });
    expect(await rowNames(page, "Pending tasks")).toEqual(["Alpha", "Beta"]);

    await page.getByRole("button", { name: "Rename Alpha" }).click();
    for (const [typed, message] of [
      ["", "Task name cannot be empty."],
      ["   ", "Task name cannot be empty."],
      ["BETA", DUPLICATE],
    ]) {
      await input.fill(typed!);
      await input.press("Enter");
      expect(await alert().textContent()).toBe(message);
      expect(await input.getAttribute("aria-invalid")).toBe("true");
      await input.press("z");
      expect(await alert().count()).toBe(0);
    }

    // Its own name in another case is fine; Enter saves the trimmed name.
    await input.fill("  alpha prime ");
    await input.press("Enter");
    await input.waitFor({ state: "detached" });
    expect(await rowNames(page, "Pending tasks")).toEqual(["alpha prime", "Beta"]);
    expect(await storedNames(page)).toEqual(["alpha prime", "Beta"]);

    // The same name closes the form without complaint.
    await page.getByRole("button", { name: "Rename Beta" }).click();
    await page.getByRole("textbox", { name: "New name for Beta" }).press("Enter");
    await page.getByRole("textbox", { name: "New name for Beta" }).waitFor({ state: "detached" });
    expect(await alert().count()).toBe(0);
  });
});

describe("deleting", () => {
  const dialog = () => page.getByRole("alertdialog");

  beforeEach(async () => {
    await seedTasks(page, [task("Alpha"), task("Beta")]);
  });

  it("asks first; Cancel, Escape and the backdrop keep the task, Yes deletes it", async () => {
    const open = async () => {
      await page.getByRole("button", { name: "Delete Alpha" }).click();
      await dialog().waitFor();
    };

    await open();
    expect(await dialog().getByRole("heading").textContent()).toBe("Delete task?");
    expect(await dialog().locator('[data-slot="alert-dialog-description"]').textContent()).toBe(
      "Are you sure you want to delete “Alpha”?",
    );
    await dialog().getByRole("button", { name: "Cancel" }).click();
    await dialog().waitFor({ state: "detached" });

    await open();
    await page.keyboard.press("Escape");
    await dialog().waitFor({ state: "detached" });

    await open();
    await page.mouse.click(5, 5); // on the darkened backdrop
    await settled(page);
    expect(await dialog().isVisible()).toBe(true);
    expect(await dialog().getAttribute("data-ending-style")).toBeNull();
    await page.keyboard.press("Escape");
    await dialog().waitFor({ state: "detached" });
    expect(await storedNames(page)).toEqual(["Alpha", "Beta"]);

    await open();
    await dialog().getByRole("button", { name: "Yes, Delete" }).click();
    await dialog().waitFor({ state: "detached" });
    await page.waitForFunction(
      () => document.querySelectorAll('[data-slot="task-row"]').length === 1,
    );
    expect(await rowNames(page, "Pending tasks")).toEqual(["Beta"]);
    expect(await storedNames(page)).toEqual(["Beta"]);
  });

  it("keeps naming the task while the dialog fades out", async () => {
    // Stretch the closing transition so the closing dialog can be read.
    await page.addStyleTag({
      content: '[data-slot="alert-dialog-content"] { transition-duration: 3s !important; }',
    });
    await page.getByRole("button", { name: "Delete Alpha" }).click();
    await dialog().waitFor();
    // Opened all the way: the stretched opening transition has finished.
    await page.waitForFunction(
      () =>
        document.querySelector('[data-slot="alert-dialog-content"]')?.getAnimations().length === 0,
      undefined,
      { timeout: 10_000 },
    );
    await dialog().getByRole("button", { name: "Cancel" }).click();
    await page.waitForSelector('[data-slot="alert-dialog-content"][data-ending-style]');
    expect(
      await page
        .locator('[data-slot="alert-dialog-content"] [data-slot="alert-dialog-description"]')
        .textContent(),
    ).toBe("Are you sure you want to delete “Alpha”?");
  });
});

describe("ticking off", () => {
  it("moves a task between the tabs, both counts follow, unticking starts no timer", async () => {
    const started = Date.now() - 5000;
    await seedTasks(page, [
      task("Alpha", { isRunning: true, startedAt: started }),
      task("Beta"),
      task("Gamma", { completed: true, totalFocusTime: 60 }),
    ]);
    expect(await tab(/^Pending/).textContent()).toBe("Pending (2)");
    expect(await tab(/^Completed/).textContent()).toBe("Completed (1)");

    await page.getByRole("checkbox", { name: "Mark Alpha as completed" }).click();
    await page.waitForFunction(
      () => document.querySelectorAll('[data-slot="task-row"]').length === 1,
    );
    expect(await tab(/^Pending/).textContent()).toBe("Pending (1)");
    expect(await tab(/^Completed/).textContent()).toBe("Completed (2)");
    const alpha = (await storedTasks(page)).find((t) => t.name === "Alpha")!;
    expect(alpha).toMatchObject({ completed: true, isRunning: false, startedAt: null });
    expect(alpha.totalFocusTime).toBeGreaterThanOrEqual(5);

    await tab(/^Completed/).click();
    const list = page.getByRole("list", { name: "Completed tasks" });
    await list.waitFor();
    expect(await rowNames(page, "Completed tasks")).toEqual(["Alpha", "Gamma"]);
    // Completed rows: struck through, ticked, no timer button and no handle.
    const name = list.locator('[data-slot="task-name"]').first();
    expect(await name.evaluate((el) => getComputedStyle(el).textDecorationLine)).toBe(
      "line-through",
    );
    expect(
      await list
        .getByRole("checkbox", { name: "Mark Alpha as pending" })
        .getAttribute("aria-checked"),
    ).toBe("true");
    expect(await list.getByRole("button", { name: /timer for/ }).count()).toBe(0);
    expect(await list.locator("[data-slot=drag-handle]").count()).toBe(0);

    await list.getByRole("checkbox", { name: "Mark Alpha as pending" }).click();
    await page.waitForFunction(
      () => document.querySelectorAll('[data-slot="task-row"]').length === 1,
    );
    expect(await tab(/^Pending/).textContent()).toBe("Pending (2)");
    expect(await tab(/^Completed/).textContent()).toBe("Completed (1)");
    expect((await storedTasks(page)).find((t) => t.name === "Alpha")).toMatchObject({
      completed: false,
      isRunning: false,
    });
    // It returns to its place in the list, not to the top.
    await tab(/^Pending/).click();
    await page.getByRole("list", { name: "Pending tasks" }).waitFor();
    expect(await rowNames(page, "Pending tasks")).toEqual(["Alpha", "Beta"]);
  });

  it("shows a running task in green with a live time and a Pause button", async () => {
    await seedTasks(page, [task("Alpha", { totalFocusTime: 3600 }), task("Beta")]);
    const row = page.locator('[data-slot="task-row"]').first();
    await page.getByRole("button", { name: "Play timer for Alpha" }).click();
    const pause = page.getByRole("button", { name: "Pause timer for Alpha" });
    expect(await pause.getAttribute("title")).toBe("Pause timer");
    expect(await row.locator('[data-slot="task-time"]').textContent()).toBe("01:00:00");
    expect(await row.locator('span[aria-hidden="true"].rounded-full').count()).toBe(1);
    expect(await row.getAttribute("class")).toContain("border-emerald-500/50");
    await page.waitForFunction(
      () => document.querySelector('[data-slot="task-time"]')?.textContent === "01:00:02",
      undefined,
      { timeout: 4000 },
    );
    await pause.click();
    await page.getByRole("button", { name: "Play timer for Alpha" }).waitFor();
    expect(await row.locator('span[aria-hidden="true"].rounded-full').count()).toBe(0);
    expect((await storedTasks(page))[0]).toMatchObject({ isRunning: false });
    expect((await storedTasks(page))[0]!.totalFocusTime).toBeGreaterThanOrEqual(3602);
  });
});
