// Stored task lists and page set-up for the tasks and popup browser tests.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, expect } from "vitest";
import type { Task } from "../../page/store/task";
import { drawn, startSession, type Session } from "./harness";

// The page's task is also the stored shape: same keys, same order.
export type StoredTask = Task;

const pad2 = (value: number) => String(value).padStart(2, "0");

/** The local day `offset` days from now, as the page writes it. Chromium shares this process's zone. */
export function dayKey(offset = 0, now = new Date()): string {
  const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() + offset, 12);
  return `${day.getFullYear()}-${pad2(day.getMonth() + 1)}-${pad2(day.getDate())}`;
}

export function task(name: string, fields: Partial<StoredTask> = {}): StoredTask {
  return {
    id: `id-${name.toLowerCase().replace(/\W+/g, "-")}`,
    name,
    date: dayKey(0),
    completed: false,
    totalFocusTime: 0,
    isRunning: false,
    startedAt: null,
    focusIntervals: [],
    ...fields,
  };
}

/** Replaces the stored list and reloads, so the page starts from exactly these tasks. */
export async function seedTasks(page: Page, tasks: StoredTask[]): Promise<void> {
  await drawn(page);
  await page.evaluate((text) => localStorage.setItem("norva-tasks", text), JSON.stringify(tasks));
  await page.reload();
  await drawn(page);
}

export async function storedTasks(page: Page): Promise<StoredTask[]> {
  return page.evaluate(
    () => JSON.parse(localStorage.getItem("norva-tasks") ?? "null") as StoredTask[],
  );
}

export async function storedNames(page: Page, filter: (task: StoredTask) => boolean = () => true) {
  return (await storedTasks(page)).filter(filter).map((stored) => stored.name);
}

/** The visible names of a list's rows, top to bottom. */
export async function rowNames(page: Page, listLabel: string): Promise<string[]> {
  await drawn(page);
  return page
    .getByRole("list", { name: listLabel })
    .locator('[data-slot="task-name"]')
    .allTextContents();
}

/**
 * Waits until the pending list's rows can be moved: they are drawn still at first and take up
 * dragging and keyboard reordering, and say so to a screen reader, a moment later.
 */
export async function pendingRowsMovable(page: Page): Promise<void> {
  await page
    .getByRole("list", { name: "Pending tasks" })
    .locator("[data-slot=task-row][aria-describedby]")
    .first()
    .waitFor();
}

/** Polls until the value matches; generous because row movements need frames on a busy machine. */
export const eventually = <T>(read: () => Promise<T>) => expect.poll(read, { timeout: 10_000 });

/**
 * One browser session for the whole file and fresh pages for every test: before each test the
 * last test's pages close and `setUp` opens (and may seed) new ones through `open`.
 */
export function freshPagesEachTest(setUp: (open: Session["open"]) => Promise<void>): void {
  let session: Session;
  const opened: Page[] = [];
  beforeAll(async () => {
    session = await startSession();
  });
  afterAll(async () => {
    await session.close();
  });
  beforeEach(async () => {
    for (const page of opened.splice(0)) await page.close();
    await setUp(async (path) => {
      const page = await session.open(path);
      opened.push(page);
      return page;
    });
  });
}
