// Reordering the pending list by its drag handles and from the keyboard, in real Chromium.
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import {
  dayKey,
  eventually,
  freshPagesEachTest,
  rowNames,
  seedTasks,
  storedNames,
  task,
  pendingRowsMovable,
} from "./tasks-fixtures";
import { drawn, settled } from "./harness";

let page: Page;
let openPage: (path: string) => Promise<Page>;
freshPagesEachTest(async (open) => {
  openPage = open;
  page = await open("/");
  await seedTasks(page, [
    task("Old one", { date: dayKey(-1) }),
    task("Alpha"),
    task("Done", { completed: true }),
    task("Beta"),
    task("Old two", { date: dayKey(-1) }),
    task("Gamma"),
    task("Delta"),
  ]);
  await pendingRowsMovable(page);
});

const PENDING = "Pending tasks";
const todaysPending = (t: { date: string; completed: boolean }) =>
  t.date === dayKey(0) && !t.completed;
const row = (name: string) =>
  page.getByRole("list", { name: PENDING }).getByRole("listitem").filter({ hasText: name });
/** Today's pending tasks in their stored order. */
const storedOrder = () => storedNames(page, todaysPending);
const handle = (name: string) => row(name).locator("[data-slot=drag-handle]");
const transformOf = (name: string) => row(name).evaluate((el) => getComputedStyle(el).transform);

async function centre(locator: Locator) {
  const box = (await locator.boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

describe("dragging", () => {
  it("moves the third row to the top by its handle, storing each step while dragging", async () => {
    const start = await centre(handle("Gamma"));
    const rowHeight = (await row("Alpha").boundingBox())!.height + 8;
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();

    // Past Beta only: the store already follows, before the row is dropped.
    await page.mouse.move(start.x, start.y - rowHeight * 0.4, { steps: 5 });
    await page.mouse.move(start.x, start.y - rowHeight * 1.1, { steps: 10 });
    await eventually(storedOrder).toEqual(["Alpha", "Gamma", "Beta", "Delta"]);
    // The dragged look while it is held (it springs in, so wait for it to settle).
    await eventually(() => row("Gamma").evaluate((el) => getComputedStyle(el).boxShadow)).toMatch(
      / 8px 24px /,
    );

    await page.mouse.move(start.x, start.y - rowHeight * 2.2, { steps: 10 });
    await eventually(storedOrder).toEqual(["Gamma", "Alpha", "Beta", "Delta"]);
    await page.mouse.up();

    await eventually(() => rowNames(page, PENDING)).toEqual(["Gamma", "Alpha", "Beta", "Delta"]);
    // Other dates and the completed task keep their relative order; the day's pending tasks go last.
    expect(await storedNames(page)).toEqual([
      "Old one",
      "Done",
      "Old two",
      "Gamma",
      "Alpha",
      "Beta",
      "Delta",
    ]);

    await page.reload();
    expect(await rowNames(page, PENDING)).toEqual(["Gamma", "Alpha", "Beta", "Delta"]);
  });

  it("does nothing when the row is pressed on its name", async () => {
    const start = await centre(row("Gamma").locator('[data-slot="task-name"]'));
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x, start.y - 150, { steps: 15 });
    await page.mouse.up();
    await settled(page);
    expect(await rowNames(page, PENDING)).toEqual(["Alpha", "Beta", "Gamma", "Delta"]);
    expect(await storedOrder()).toEqual(["Alpha", "Beta", "Gamma", "Delta"]);
  });
});

describe("keyboard", () => {
  const focusedRowName = () =>
    page.evaluate(() =>
      document.activeElement?.matches('[data-slot="task-row"]')
        ? document.activeElement.querySelector('[data-slot="task-name"]')?.textContent
        : null,
    );
  const tabStops = () =>
    page
      .getByRole("list", { name: PENDING })
      .locator(':scope > [tabindex="0"] [data-slot="task-name"]')
      .allTextContents();

  it("moves the focus with the arrows, Home and End, through a single tab stop", async () => {
    expect(await tabStops()).toEqual(["Alpha"]);
    await page.getByRole("textbox", { name: "Task name" }).focus();
    await page.keyboard.press("Tab");
    expect(await focusedRowName()).toBe("Alpha");

    await page.keyboard.press("ArrowDown");
    expect(await focusedRowName()).toBe("Beta");
    await page.keyboard.press("End");
    expect(await focusedRowName()).toBe("Delta");
    await page.keyboard.press("ArrowDown"); // nothing below the last row
    expect(await focusedRowName()).toBe("Delta");
    await page.keyboard.press("Home");
    expect(await focusedRowName()).toBe("Alpha");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    // The row focused last stays the list's only tab stop after the focus leaves.
    await page.getByRole("textbox", { name: "Task name" }).focus();
    expect(await tabStops()).toEqual(["Gamma"]);
    expect(await storedOrder()).toEqual(["Alpha", "Beta", "Gamma", "Delta"]);
  });

  it("keeps the handle out of the tab order and tells a screen reader how the row moves", async () => {
    await row("Alpha").focus();
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe(
      "Play timer for Alpha",
    );
    expect(await page.getByRole("button", { name: /Drag to reorder/ }).count()).toBe(0);
    const description = await row("Alpha").evaluate((element) =>
      (element.getAttribute("aria-describedby") ?? "")
        .split(" ")
        .map((id) => document.getElementById(id)?.textContent)
        .join(" "),
    );
    expect(description).toMatch(/Space.*arrow keys.*Escape/);
  });

  it("picks a row up with Space, moves it, puts it down, and Escape puts it back", async () => {
    await row("Alpha").focus();
    await page.keyboard.press("Space");
    // The picked-up row takes the dragged look.
    await eventually(() => transformOf("Alpha")).toMatch(/^matrix\(1\.01,/);
    await page.keyboard.press("ArrowDown");
    await eventually(storedOrder).toEqual(["Beta", "Alpha", "Gamma", "Delta"]);
    await page.keyboard.press("ArrowDown");
    await eventually(storedOrder).toEqual(["Beta", "Gamma", "Alpha", "Delta"]);
    expect(await focusedRowName()).toBe("Alpha");
    await page.keyboard.press("Space");
    await eventually(() => transformOf("Alpha")).toBe("none");

    // Arrows move the focus again, not the row.
    await page.keyboard.press("ArrowUp");
    expect(await focusedRowName()).toBe("Gamma");
    expect(await storedOrder()).toEqual(["Beta", "Gamma", "Alpha", "Delta"]);

    // Escape restores the order from the moment it was picked up.
    await page.keyboard.press("Space");
    await page.keyboard.press("End");
    await eventually(storedOrder).toEqual(["Beta", "Alpha", "Delta", "Gamma"]);
    await page.keyboard.press("Escape");
    await eventually(storedOrder).toEqual(["Beta", "Gamma", "Alpha", "Delta"]);
    await eventually(() => rowNames(page, PENDING)).toEqual(["Beta", "Gamma", "Alpha", "Delta"]);
  });

  it("puts the row down where it is when the focus moves away", async () => {
    await row("Beta").focus();
    await page.keyboard.press("Space");
    await page.keyboard.press("ArrowUp");
    await eventually(storedOrder).toEqual(["Beta", "Alpha", "Gamma", "Delta"]);
    await page.keyboard.press("Tab"); // onto the row's play button
    await page.keyboard.press("Escape");
    await page.keyboard.press("ArrowDown");
    await settled(page);
    expect(await storedOrder()).toEqual(["Beta", "Alpha", "Gamma", "Delta"]);
    await eventually(() => transformOf("Beta")).toBe("none");
  });
});

describe("a row that leaves while it is held", () => {
  // The other window completes the held row; the drop lands while the row is fading out.
  const completeFromOtherWindow = async (name: string) => {
    const other = await openPage("/?mode=popup");
    await other.getByRole("checkbox", { name: `Mark ${name} as completed` }).click();
    // The drop must land while the row fades out: watch for that on every frame.
    await page.waitForFunction((wanted) => {
      const rows = [...document.querySelectorAll('[data-slot="task-row"]')];
      const leaving = rows.find((el) => el.textContent?.includes(wanted));
      return leaving !== undefined && Number(getComputedStyle(leaving).opacity) < 1;
    }, name);
  };

  it.each([
    [
      "picked up with Space",
      async () => {
        await row("Beta").focus();
        await page.keyboard.press("Space");
      },
      () => page.keyboard.press("Space"),
    ],
    [
      "dragged by its handle",
      async () => {
        const start = await centre(handle("Beta"));
        await page.mouse.move(start.x, start.y);
        await page.mouse.down();
        await page.mouse.move(start.x, start.y + 10, { steps: 4 });
      },
      () => page.mouse.up(),
    ],
  ])("still goes when %s", async (_, hold, drop) => {
    await hold();
    await completeFromOtherWindow("Beta");
    await drop();
    await eventually(() => rowNames(page, PENDING)).toEqual(["Alpha", "Gamma", "Delta"]);
  });
});

describe("before the rows can move", () => {
  it("draws the rows first, and keeps a rename being typed when their movement arrives", async () => {
    // Hold back the animation kit's script until the rename is under way.
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    let asked!: () => void;
    const requested = new Promise<void>((resolve) => (asked = resolve));
    await page.route(/moving-row-frames-[^/]*\.js$/, async (route) => {
      asked();
      await held;
      await route.continue();
    });
    await page.reload();
    await drawn(page);
    expect(await rowNames(page, PENDING)).toEqual(["Alpha", "Beta", "Gamma", "Delta"]);
    await requested;

    await page.getByRole("button", { name: "Rename Alpha" }).click();
    const input = page.getByRole("textbox", { name: "New name for Alpha" });
    await input.fill("Alphabet");
    const loaded = page.waitForResponse(/moving-row-frames-[^/]*\.js$/);
    release();
    await loaded;
    await settled(page);
    await settled(page);
    expect(await input.inputValue()).toBe("Alphabet");
    expect(await input.evaluate((el) => el === document.activeElement)).toBe(true);

    await input.press("Enter");
    expect(await storedNames(page, todaysPending)).toEqual(["Alphabet", "Beta", "Gamma", "Delta"]);
    // Once the focus leaves the list, its rows can be moved.
    await page.getByRole("textbox", { name: "Task name" }).focus();
    await pendingRowsMovable(page);
    await row("Beta").focus();
    await page.keyboard.press("Space");
    await page.keyboard.press("Home");
    await page.keyboard.press("Space");
    await eventually(storedOrder).toEqual(["Beta", "Alphabet", "Gamma", "Delta"]);
  });
});
