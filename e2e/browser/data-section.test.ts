// Settings' import against the real store and Chromium's own local storage and quota.
import { afterEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { hostMessages, startSession, type Session } from "./harness";

const TASKS_KEY = "norva-tasks";

const STORED = JSON.stringify([
  {
    id: "mine",
    name: "Mine",
    date: "2026-01-05",
    completed: false,
    totalFocusTime: 60,
    isRunning: false,
    startedAt: null,
    focusIntervals: [
      { start: Date.parse("2026-01-05T09:00:00Z"), end: Date.parse("2026-01-05T09:01:00Z") },
    ],
  },
]);

/**
 * A stand-in for the host that records every message, keeps backups, and answers Import… with
 * the file text the test put in `window.__fileText`.
 */
const fileHost = `
  window.__messages = [];
  window.webkit = { messageHandlers: { norva: { postMessage(message) {
    window.__messages.push({ command: message.command, args: { cause: message.args && message.args.cause } });
    if (message.command === "open_file") return { name: "big.json", content: window.__fileText };
    if (message.command === "write_backup") return { saved: "tasks-x.json" };
    if (message.command === "read_archive") return { content: null };
    return null;
  } } } };
`;

let session: Session | undefined;
afterEach(async () => {
  await session?.close();
  session = undefined;
});

async function openMain(): Promise<Page> {
  session = await startSession({ initScript: fileHost });
  const page = await session.open("/");
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [
    TASKS_KEY,
    STORED,
  ] as const);
  await page.reload();
  await page.getByRole("button", { name: "Settings" }).click();
  await page.getByRole("button", { name: "Import…" }).waitFor();
  return page;
}

/**
 * Puts an export of one task with `runs` one-second runs (about 44 stored characters each) in
 * the page as the file Import… reads, built in the page so the test does not ship megabytes.
 */
async function offerFile(page: Page, runs: number): Promise<void> {
  await page.evaluate((count) => {
    const start = Date.parse("2026-01-06T09:00:00Z");
    const focusIntervals = Array.from({ length: count }, (_, i) => ({
      start: start + i,
      end: start + i + 1000,
    }));
    const task = {
      id: "big",
      name: "Big",
      date: "2026-01-06",
      completed: false,
      totalFocusTime: count,
      isRunning: false,
      startedAt: null,
      focusIntervals,
    };
    (window as unknown as { __fileText: string }).__fileText = JSON.stringify({
      format: "norva-tasks",
      version: 1,
      exportedAt: "2026-01-07T09:00:00+00:00",
      tasks: [task],
    });
  }, runs);
}

const storedText = (page: Page) => page.evaluate((key) => localStorage.getItem(key), TASKS_KEY);
const beforeChangeBackups = async (page: Page) =>
  (await hostMessages(page)).filter((m) => m.command === "write_backup" && m.args.cause);

describe("import and the storage quota", () => {
  it("refuses a file too big for storage in the review, before anything changes", async () => {
    const page = await openMain();
    // About 5.5 Mi characters stored: more than Chromium's local storage holds.
    await offerFile(page, 130_000);
    await page.getByRole("button", { name: "Import…" }).click();
    const review = page.locator("[data-slot=import-review]");
    await review.waitFor();
    expect(await review.getByRole("alert").allTextContents()).toEqual([
      expect.stringMatching(/^Too big to merge: .*Norva's storage\.$/),
      expect.stringMatching(/^Too big to replace: .*Norva's storage\.$/),
    ]);
    expect(await review.getByRole("button").allTextContents()).toEqual(["Cancel"]);
    expect(await storedTasksUnchanged(page)).toBe(true);
    expect(await beforeChangeBackups(page)).toEqual([]);

    // The review's measure is Chromium's: the same list does not go into storage at all.
    const refused = await page.evaluate(() => {
      try {
        localStorage.setItem(
          "norva-probe",
          (window as unknown as { __fileText: string }).__fileText,
        );
        localStorage.removeItem("norva-probe");
        return false;
      } catch (error) {
        return (error as DOMException).name;
      }
    });
    expect(refused).toBe("QuotaExceededError");
  });

  it("merges a large file that fits, and it is stored", async () => {
    const page = await openMain();
    // About 4.4 Mi characters: within the quota, with the current list beside it.
    await offerFile(page, 105_000);
    await page.getByRole("button", { name: "Import…" }).click();
    await page.getByRole("button", { name: "Merge" }).click();
    const status = page.locator("[data-slot=data-status]");
    await expect.poll(() => status.textContent()).toBe("Merged 1 task over 1 day.");
    const stored = JSON.parse((await storedText(page)) ?? "[]") as { id: string }[];
    expect(stored.map((task) => task.id)).toEqual(["mine", "big"]);
    expect((await beforeChangeBackups(page)).map((m) => m.args.cause)).toEqual(["merge"]);
  });

  it("says a merge could not be saved when storage fills up after the review", async () => {
    const page = await openMain();
    await offerFile(page, 60_000);
    await page.getByRole("button", { name: "Import…" }).click();
    const merge = page.getByRole("button", { name: "Merge" });
    await merge.waitFor();
    // Something else fills storage between the review and the click.
    await page.evaluate(() => {
      let size = 4 * 1024 * 1024;
      for (;;) {
        try {
          localStorage.setItem("filler", "x".repeat(size));
          return;
        } catch {
          size -= 64 * 1024;
        }
      }
    });
    await merge.click();
    const status = page.locator("[data-slot=data-status]");
    await expect
      .poll(() => status.textContent())
      .toBe("Norva couldn't save the merged list: the task list has reached the storage limit.");
    expect(await status.getAttribute("role")).toBe("alert");
    expect(await storedTasksUnchanged(page)).toBe(true);
  });
});

async function storedTasksUnchanged(page: Page): Promise<boolean> {
  return (await storedText(page)) === STORED;
}
