// The question after time away, in the main page in Chromium: the host's report is the
// "norva:away" event it dispatches; the user answers with the dialog's buttons.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startSession, type Session } from "./harness";
import { eventually, seedTasks, storedTasks, task, type StoredTask } from "./tasks-fixtures";

const MIN = 60_000;

let session: Session;
let main: Page;

beforeAll(async () => {
  session = await startSession();
  main = await session.open("/");
});

afterAll(async () => {
  await session?.close();
});

let reports = 0;
/** The host reports that the user was away from `since` to `until`. */
async function reportAway(page: Page, since: number, until: number): Promise<void> {
  const detail = { id: `stretch-${++reports}`, since, until, reason: "idle" };
  await page.evaluate(
    (d) => window.dispatchEvent(new CustomEvent("norva:away", { detail: d })),
    detail,
  );
}

const byName = (tasks: StoredTask[], name: string) => tasks.find((t) => t.name === name)!;
const wholeSeconds = (t: StoredTask) =>
  t.focusIntervals.reduce((sum, run) => sum + Math.floor((run.end - run.start) / 1000), 0);

describe("time away", () => {
  it("asks about the task left running and Discard spares the task switched to on return", async () => {
    const now = Date.now();
    const startedAt = now - 60 * MIN;
    const since = now - 40 * MIN;
    const until = now - MIN;
    await seedTasks(main, [task("Write", { isRunning: true, startedAt }), task("Read")]);
    // Back at the desk, the user moves on to another task before the report comes.
    await main.getByRole("button", { name: "Play timer for Read" }).click();
    await eventually(async () => byName(await storedTasks(main), "Read").isRunning).toBe(true);
    const switched = byName(await storedTasks(main), "Read").startedAt!;

    await reportAway(main, since, until);
    const dialog = main.getByRole("alertdialog");
    await expect.poll(() => dialog.textContent()).toContain("“Write” kept running since");
    await dialog.getByRole("button", { name: "Discard", exact: true }).click();
    await dialog.waitFor({ state: "hidden" });

    await eventually(async () => byName(await storedTasks(main), "Write").focusIntervals).toEqual([
      { start: startedAt, end: since },
      { start: until, end: switched },
    ]);
    const stored = await storedTasks(main);
    const write = byName(stored, "Write");
    expect(write).toMatchObject({ isRunning: false, startedAt: null });
    expect(write.totalFocusTime).toBe(wholeSeconds(write));
    expect(byName(stored, "Read")).toMatchObject({ isRunning: true, startedAt: switched });
    expect(await main.getByRole("button", { name: "Pause timer for Read" }).count()).toBe(1);
  });

  it("says so when the other window took the time away before the answer", async () => {
    const now = Date.now();
    await seedTasks(main, [task("Write", { isRunning: true, startedAt: now - 60 * MIN })]);
    const popup = await session.open("/?mode=popup");
    await reportAway(main, now - 40 * MIN, now - MIN);
    const question = main.getByRole("alertdialog");
    await question.getByRole("button", { name: "Discard", exact: true }).waitFor();

    // Meanwhile the task is deleted in the popup.
    await popup.getByRole("button", { name: "Delete Write" }).click();
    await popup.getByRole("button", { name: "Yes, Delete" }).click();
    await eventually(async () => (await storedTasks(main)).length).toBe(0);

    await question.getByRole("button", { name: "Discard", exact: true }).click();
    const told = main.getByRole("alertdialog", { name: "No time was discarded" });
    await expect.poll(() => told.textContent()).toContain("Nothing was taken off “Write”");
    await told.getByRole("button", { name: "OK" }).click();
    await told.waitFor({ state: "hidden" });
    expect(await storedTasks(main)).toEqual([]);
    await popup.close();
  });
});
