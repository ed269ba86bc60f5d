// Stored task text that cannot be read whole, with no room in local storage to keep a copy of
// it: the page writes over it only when the host says it kept a copy at this start. A stand-in
// for the host answers `get_start_copy`; storage is really full in Chromium.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { drawn, settled, startSession, type Session } from "./harness";
import { task } from "./tasks-fixtures";
import { leaveRoom } from "./storage-room";

const TASKS_KEY = "norva-tasks";
// One task and an element no task can be read from; a copy of it needs about 1300 characters.
const UNREADABLE = JSON.stringify([task("Kept"), { junk: "j".repeat(1200) }]);

let session: Session | undefined;
afterEach(async () => {
  await session?.close();
  session = undefined;
});

/** A host whose `get_start_copy` answers `answer` (the text of a value, or "throw"). */
const hostAnswering = (answer: string) => `
  window.webkit = { messageHandlers: { norva: { postMessage(message) {
    if (message.command !== "get_start_copy") return null;
    ${answer === "throw" ? 'throw new Error("unknown command");' : `return ${answer};`}
  } } } };
`;

/** Starts the page on the unreadable text with room for its repaired form but not for a copy. */
async function startOnUnreadable(answer: string): Promise<Page> {
  session = await startSession({ initScript: hostAnswering(answer) });
  const page = await session.open("/");
  await page.evaluate(([key, text]) => localStorage.setItem(key, text), [
    TASKS_KEY,
    UNREADABLE,
  ] as const);
  await leaveRoom(page, 400);
  await page.reload();
  await drawn(page);
  return page;
}

const storedText = (page: Page) => page.evaluate((key) => localStorage.getItem(key), TASKS_KEY);

describe("an unreadable stored list with no room for a copy", () => {
  it.each([
    ["says it kept none", "{ kept: false }"],
    ["answers nothing", "null"],
    ["does not know the command", "throw"],
  ])("is never written over when the host %s", async (_label, answer) => {
    const page = await startOnUnreadable(answer);
    await settled(page);
    expect(await storedText(page)).toBe(UNREADABLE);
    // The user is told why their changes are not saved.
    const notice = page.locator("[data-slot=save-failure-notice]");
    await expect.poll(() => notice.textContent()).toContain("could not be read whole");
    // The user goes on working: the list shown changes, the stored text does not.
    const field = page.getByRole("textbox", { name: "Task name" });
    await field.fill("New");
    await field.press("Enter");
    await page.getByRole("button", { name: "Play timer for New" }).waitFor();
    expect(await storedText(page)).toBe(UNREADABLE);
    expect(await page.evaluate(() => localStorage.getItem("norva-backup"))).toBeNull();
  });

  it("is written over in its readable form once the host says its start copy holds it", async () => {
    const page = await startOnUnreadable("{ kept: true }");
    await expect.poll(() => storedText(page)).toBe(JSON.stringify([task("Kept")]));
    await page.locator("[data-slot=save-failure-notice]").waitFor({ state: "detached" });
  });
});
