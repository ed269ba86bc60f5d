// The header's clear-all control against the real store and local storage in Chromium.
import { afterEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { hostMessages, recordingHost, settled, startSession, type Session } from "./harness";

const TASKS_KEY = "norva-tasks";

// One running task on a date long past: the button counts every date, not just the selected one.
const STORED = JSON.stringify([
  {
    id: "a1",
    name: "Old report",
    date: "2020-01-15",
    completed: false,
    totalFocusTime: 60,
    isRunning: true,
    startedAt: Date.now() - 5_000,
    focusIntervals: [],
  },
]);

let session: Session | undefined;
afterEach(async () => {
  await session?.close();
  session = undefined;
});

async function openWithStored(stored: string): Promise<Page> {
  session = await startSession({ initScript: recordingHost() });
  const page = await session.open("/");
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [
    TASKS_KEY,
    stored,
  ] as const);
  await page.reload();
  await page.getByRole("button", { name: "Clear all data" }).waitFor();
  return page;
}

const storedTasks = (page: Page) => page.evaluate((key) => localStorage.getItem(key), TASKS_KEY);
const lastTitle = async (page: Page) =>
  (await hostMessages(page)).filter((m) => m.command === "update_menu_bar_title").at(-1)?.args
    .title;

describe("clear-all control", () => {
  it("is disabled while no task exists on any date", async () => {
    const page = await openWithStored("[]");
    const button = page.getByRole("button", { name: "Clear all data" });
    expect(await button.isDisabled()).toBe(true);
    expect(await button.getAttribute("title")).toBe("Clear all data");
    await button.click({ force: true });
    expect(await page.getByRole("alertdialog").count()).toBe(0);
  });

  it("asks first; Escape, Cancel and the backdrop leave everything as it was", async () => {
    const page = await openWithStored(STORED);
    const button = page.getByRole("button", { name: "Clear all data" });
    const dialog = page.getByRole("alertdialog", { name: "Clear all data?" });
    expect(await button.isEnabled()).toBe(true);
    await expect.poll(() => lastTitle(page)).toMatch(/^● Old report · \d\d:\d\d:\d\d$/);

    await button.click();
    await dialog.waitFor();
    expect(await dialog.getAttribute("aria-describedby")).toBeTruthy();
    expect(await dialog.getByRole("heading", { level: 2 }).textContent()).toBe("Clear all data?");
    expect(await dialog.locator("[data-slot=alert-dialog-description]").textContent()).toBe(
      "This will delete all tasks and tracked time across every date.",
    );
    expect(
      await dialog.locator("[data-slot=alert-dialog-footer] button").allTextContents(),
    ).toEqual(["Cancel", "Yes, Clear All"]);
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.textContent))
      .toBe("Cancel");

    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    // Focus goes back to the button that opened the dialog.
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label")))
      .toBe("Clear all data");

    await button.click();
    await dialog.waitFor();
    // A click on the darkened backdrop, well away from the box, does nothing.
    await page.mouse.click(20, 580);
    await settled(page);
    expect(await dialog.isVisible()).toBe(true);
    expect(await dialog.getAttribute("data-ending-style")).toBeNull();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });

    expect(JSON.parse((await storedTasks(page)) ?? "null")).toEqual(JSON.parse(STORED));
    expect(await button.isEnabled()).toBe(true);
    expect(await lastTitle(page)).toMatch(/^● Old report/);
  });

  it('"Yes, Clear All" stores the empty list, clears the title and survives a reload', async () => {
    const page = await openWithStored(STORED);
    const button = page.getByRole("button", { name: "Clear all data" });
    await button.click();
    const dialog = page.getByRole("alertdialog", { name: "Clear all data?" });
    await dialog.getByRole("button", { name: "Yes, Clear All" }).click();
    await dialog.waitFor({ state: "detached" });

    expect(await storedTasks(page)).toBe("[]");
    await expect.poll(() => lastTitle(page)).toBe("");
    expect(await button.isDisabled()).toBe(true);

    // The empty list is not "nothing stored": no sample tasks come back.
    await page.reload();
    await page.getByRole("button", { name: "Clear all data" }).waitFor();
    expect(await storedTasks(page)).toBe("[]");
    expect(await page.getByRole("button", { name: "Clear all data" }).isDisabled()).toBe(true);
  });
});
