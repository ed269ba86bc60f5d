// A window whose saves fail keeps its changes and saves them later on top of the other window's:
// the main page and the popup page in one Chromium context, with local storage really full for
// the main window's changes only (its unsaved add is too big for the room left, the popup's
// clicks are not).
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { settled, startSession, type Session } from "./harness";
import { eventually, seedTasks, storedTasks, task, type StoredTask } from "./tasks-fixtures";
import { freeRoom, leaveRoom } from "./storage-room";

let session: Session;
let main: Page;
let popup: Page;

beforeAll(async () => {
  session = await startSession();
  main = await session.open("/");
  await seedTasks(main, [task("Alpha"), task("Beta")]);
  popup = await session.open("/?mode=popup");
  await popup.getByRole("list", { name: "Today's open tasks" }).waitFor();
});

afterAll(async () => {
  await session?.close();
});

const byName = (tasks: StoredTask[], name: string) => tasks.find((t) => t.name.startsWith(name));
const saveFailure = (page: Page) =>
  page.locator("[data-slot=save-failure-notice]").filter({ hasText: "can't save your changes" });

it("the same clicks in both windows, one unable to save at first, are each made once", async () => {
  await leaveRoom(main, 150);
  const field = main.getByRole("textbox", { name: "Task name" });
  await field.fill(`Big ${"b".repeat(400)}`);
  await field.press("Enter");
  await saveFailure(main).waitFor();

  // Both windows show Alpha stopped and Beta open; the user starts one and completes the
  // other in each.
  for (const page of [main, popup]) {
    await page.getByRole("button", { name: "Play timer for Alpha" }).click();
    await page.getByRole("checkbox", { name: "Mark Beta as completed" }).click();
  }
  await eventually(async () => {
    const stored = await storedTasks(main);
    return [byName(stored, "Alpha")?.isRunning, byName(stored, "Beta")?.completed];
  }).toEqual([true, true]);
  await settled(main);
  // The main window has applied its unsaved clicks on top of the popup's: still started.
  expect(await main.getByRole("button", { name: "Pause timer for Alpha" }).count()).toBe(1);

  await freeRoom(main);
  await saveFailure(main).getByRole("button", { name: "Try again" }).click();
  await saveFailure(main).waitFor({ state: "detached" });
  const stored = await storedTasks(main);
  expect(byName(stored, "Alpha")).toMatchObject({ isRunning: true, completed: false });
  expect(byName(stored, "Beta")).toMatchObject({ isRunning: false, completed: true });
  expect(byName(stored, "Big")).toBeDefined();
  for (const page of [main, popup]) {
    await page.getByRole("button", { name: "Pause timer for Alpha" }).waitFor();
  }
  expect(await popup.getByRole("checkbox", { name: "Mark Beta as completed" }).count()).toBe(0);
});
