// Two windows racing over one task list: the main page and the popup page in one Chromium
// context apply random operations at the same moments. No change may be lost: every task added
// is stored unless a delete took it, and afterwards both windows show exactly the stored list.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startSession, type Session } from "./harness";
import {
  dayKey,
  eventually,
  rowNames,
  seedTasks,
  storedTasks,
  task,
  type StoredTask,
  pendingRowsMovable,
} from "./tasks-fixtures";

const ROUNDS = 25;
const SEED = Number(process.env.NORVA_RACE_SEED ?? Date.now() % 100_000);
const STEP_MS = 1500; // an operation whose row vanished under it gives up after this

let session: Session;
let main: Page;
let popup: Page;

beforeAll(async () => {
  session = await startSession();
  main = await session.open("/");
  await seedTasks(
    main,
    ["Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"].map((name) => task(name)),
  );
  popup = await session.open("/?mode=popup");
  await popup.getByRole("list", { name: "Today's open tasks" }).waitFor();
});

afterAll(async () => {
  await session?.close();
});

function random(seed: number) {
  let state = seed >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 2 ** 32;
  };
}

type WindowLabel = "main" | "popup";
const listOf: Record<WindowLabel, string> = { main: "Pending tasks", popup: "Today's open tasks" };
const OPERATIONS = ["add", "rename", "toggle", "complete", "delete", "reorder"] as const;

async function visibleNames(page: Page, window: WindowLabel) {
  return page.locator(`[aria-label="${listOf[window]}"] [data-slot="task-name"]`).allTextContents();
}

/**
 * One operation through the window's real controls; rejects when its row left under it. Answers
 * what was done and to which task (for an add, the name given).
 */
async function operate(
  window: WindowLabel,
  pick: () => number,
  counter: number,
): Promise<{ label: string; operation: string; task: string }> {
  const page = window === "main" ? main : popup;
  const names = await visibleNames(page, window);
  const choice = (list: readonly string[]) => list[Math.floor(pick() * list.length)]!;
  const target = names.length > 0 ? choice(names) : undefined;
  let operation = choice(OPERATIONS);
  if (!target || (operation === "reorder" && window === "popup")) operation = "add";
  // A delete that times out half-way may still have deleted: it is noted before it starts.
  if (operation === "delete") deleteAttempts.add(baseName(target!));
  const button = (label: string) => page.getByRole("button", { name: label, exact: true });
  const options = { timeout: STEP_MS };
  switch (operation) {
    case "add":
      await page.getByRole("textbox", { name: "Task name" }).fill(`${window} ${counter}`, options);
      await page.getByRole("textbox", { name: "Task name" }).press("Enter", options);
      break;
    case "rename": {
      await button(`Rename ${target}`).click(options);
      const field = page.getByRole("textbox", { name: `New name for ${target}` });
      await field.fill(`${target!.split(" ·")[0]} ·${counter}`, options);
      await field.press("Enter", options);
      break;
    }
    case "toggle": {
      await page
        .getByRole("button", { name: new RegExp(`^(Play|Pause) timer for ${escape(target!)}$`) })
        .click(options);
      break;
    }
    case "complete":
      await page.getByRole("checkbox", { name: `Mark ${target} as completed` }).click(options);
      break;
    case "delete":
      await button(`Delete ${target}`).click(options);
      await button("Yes, Delete").click(options);
      break;
    case "reorder": {
      await pendingRowsMovable(page);
      const row = page
        .getByRole("list", { name: listOf.main })
        .getByRole("listitem")
        .filter({ hasText: target });
      await row.focus(options);
      await page.keyboard.press("Space");
      await page.keyboard.press(pick() < 0.5 ? "ArrowUp" : "ArrowDown");
      await page.keyboard.press("Space");
      break;
    }
  }
  const task = operation === "add" ? `${window} ${counter}` : target!;
  return { label: `${window}:${operation}`, operation, task };
}

/** A task's name as added: renames keep it and append " ·<n>". */
const baseName = (name: string) => name.split(" ·")[0]!;

/** Tasks some window set out to delete, by name as added. */
const deleteAttempts = new Set<string>();

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** Leaves no editor or dialog half-open after an operation that lost its row. */
async function tidy(page: Page, timeout = STEP_MS) {
  const cancel = page.getByRole("button", { name: "Cancel", exact: true });
  if (await cancel.isVisible()) await cancel.click({ timeout }).catch(() => {});
  const cancelRename = page.getByRole("button", { name: "Cancel rename" });
  for (const handle of await cancelRename.all()) await handle.click({ timeout }).catch(() => {});
}

function checkInvariants(tasks: StoredTask[]) {
  expect(new Set(tasks.map((t) => t.id)).size).toBe(tasks.length);
  const running = tasks.filter((t) => t.isRunning);
  expect(running.length).toBeLessThanOrEqual(1);
  for (const t of tasks) {
    if (t.completed) expect(t.isRunning).toBe(false);
    expect(t.startedAt === null).toBe(!t.isRunning);
    for (const run of t.focusIntervals) expect(run.end).toBeGreaterThanOrEqual(run.start);
    const finished = t.focusIntervals.reduce((s, r) => s + Math.floor((r.end - r.start) / 1000), 0);
    expect(t.totalFocusTime).toBe(finished);
  }
  const perDay = tasks.map((t) => `${t.date}\u0000${t.name.toLowerCase()}`);
  expect(new Set(perDay).size).toBe(perDay.length);
}

it("interleaved operations from both windows leave one whole list that both show", async () => {
  const pickMain = random(SEED);
  const pickPopup = random(SEED + 1);
  const done: string[] = [];
  const added = new Set<string>();
  for (let round = 0; round < ROUNDS; round++) {
    // Both windows act at the same moment.
    const results = await Promise.allSettled([
      operate("main", pickMain, round * 2),
      operate("popup", pickPopup, round * 2 + 1),
    ]);
    for (const result of results) {
      if (result.status !== "fulfilled") continue;
      done.push(result.value.label);
      if (result.value.operation === "add") added.add(result.value.task);
    }
    await Promise.all([tidy(main), tidy(popup)]);
    if (round % 10 === 9) checkInvariants(await storedTasks(main));
  }
  // A dialog left open by the last round hides the list behind it; on a busy machine the
  // round's own tidying can run out of time.
  await Promise.all([tidy(main, 10_000), tidy(popup, 10_000)]);
  // Most operations find their rows; if none did, the test drove nothing.
  expect(done.length, `seed ${SEED}: ${done.join(" ")}`).toBeGreaterThan(ROUNDS);

  const openToday = (tasks: StoredTask[]) =>
    tasks.filter((t) => t.date === dayKey(0) && !t.completed);
  const shown = async () => {
    const open = openToday(await storedTasks(main));
    const running = open.find((t) => t.isRunning)?.name ?? null;
    const pausing = async (page: Page, prefix: string) => {
      const label = page.getByRole("button", { name: new RegExp(`^${prefix}`) }).first();
      return (await label.count())
        ? (await label.getAttribute("aria-label"))!.slice(prefix.length)
        : null;
    };
    return {
      main: await rowNames(main, listOf.main),
      popup: await rowNames(popup, listOf.popup),
      mainRunning: await pausing(main, "Pause timer for "),
      popupRunning: await pausing(popup, "Pause timer for "),
      expected: {
        main: open.map((t) => t.name),
        popup: open.slice(0, 5).map((t) => t.name),
        running,
        popupRunning: open.slice(0, 5).some((t) => t.isRunning) ? running : null,
      },
    };
  };
  // Storage events take a moment to reach the other window; the expectations below say what differs.
  const settled = eventually(async () => {
    const s = await shown();
    return (
      JSON.stringify([s.main, s.popup, s.mainRunning, s.popupRunning]) ===
      JSON.stringify([
        s.expected.main,
        s.expected.popup,
        s.expected.running,
        s.expected.popupRunning,
      ])
    );
  }).toBe(true);
  await settled.catch(() => {});
  const s = await shown();
  // The seed replays the same operations: NORVA_RACE_SEED=<seed>.
  expect(s.main, `seed ${SEED}`).toEqual(s.expected.main);
  expect(s.popup, `seed ${SEED}`).toEqual(s.expected.popup);
  expect([s.mainRunning, s.popupRunning], `seed ${SEED}`).toEqual([
    s.expected.running,
    s.expected.popupRunning,
  ]);

  const stored = await storedTasks(main);
  checkInvariants(stored);
  // An add whose name is already taken that day is refused with a message: those ran as duplicates
  // only in rounds where both windows added the same name, which the counters rule out.
  const storedNames = new Set(stored.map((t) => baseName(t.name)));
  const lost = [...added].filter((name) => !storedNames.has(name) && !deleteAttempts.has(name));
  expect(lost, `seed ${SEED}: adds lost`).toEqual([]);
  const completedToday = stored.filter((t) => t.date === dayKey(0) && t.completed).length;
  expect(await main.getByRole("tab", { name: /^Completed/ }).textContent()).toBe(
    `Completed (${completedToday})`,
  );
}, 120_000);
