// The date selector: Today/Yesterday, the month calendar and how it opens and closes.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { drawn, settled } from "./harness";
import { dayKey, freshPagesEachTest, seedTasks, task, eventually } from "./tasks-fixtures";

let page: Page;
freshPagesEachTest(async (open) => {
  page = await open("/");
  await seedTasks(page, [task("Today's task"), task("Yesterday's task", { date: dayKey(-1) })]);
});

const calendarButton = () => page.getByRole("button", { name: "Choose date from calendar" });
const calendar = () => page.getByRole("dialog", { name: "Calendar" });
const monthTitle = () => calendar().locator("[data-slot=calendar] [role=status]").textContent();
const segment = (name: "Today" | "Yesterday") => page.getByRole("button", { name, exact: true });
const pressed = async (name: "Today" | "Yesterday") =>
  (await segment(name).getAttribute("aria-pressed")) === "true";
const heading = () =>
  page.locator('[data-slot="empty-state"] h2, [data-slot="task-name"]').first().textContent();

/** Steps the open calendar by whole months. */
async function stepMonths(delta: number) {
  const name = delta < 0 ? "Previous month" : "Next month";
  for (let i = Math.abs(delta); i > 0; i--) await calendar().getByRole("button", { name }).click();
}

/** Opens the calendar (on the month of `shown`, the selected date) and steps to the given month. */
async function openOnMonth(year: number, month: number, shown = new Date()) {
  await calendarButton().click();
  await calendar().waitFor();
  await stepMonths(year * 12 + month - (shown.getFullYear() * 12 + shown.getMonth()));
}

const dayButtons = () => calendar().getByRole("grid").locator("button");
/** The empty cells before the first day of the month. */
const blanks = () =>
  calendar().getByRole("grid").locator("tbody tr").first().locator("td:not(:has(button))");
/** A colour as the page draws it, for comparing with a token. */
const background = (locator: ReturnType<typeof dayButtons>) =>
  locator.evaluate((element) => getComputedStyle(element).backgroundColor);
const tokenColour = (token: string) =>
  page.evaluate((name) => {
    const probe = document.createElement("div");
    probe.style.backgroundColor = `var(--${name})`;
    document.body.append(probe);
    const colour = getComputedStyle(probe).backgroundColor;
    probe.remove();
    return colour;
  }, token);

describe("segmented control", () => {
  it("marks the selected day and leaves both unmarked for another date", async () => {
    expect([await pressed("Today"), await pressed("Yesterday")]).toEqual([true, false]);
    expect(await calendarButton().textContent()).toBe("Calendar");

    await segment("Yesterday").click();
    expect([await pressed("Today"), await pressed("Yesterday")]).toEqual([false, true]);
    expect(await calendarButton().textContent()).toBe("Calendar");
    await eventually(() => page.locator('[data-slot="task-name"]').allTextContents()).toEqual([
      "Yesterday's task",
    ]);

    await openOnMonth(2025, 11);
    await dayButtons().nth(4).click();
    await calendar().waitFor({ state: "detached" });
    expect([await pressed("Today"), await pressed("Yesterday")]).toEqual([false, false]);
    expect(await calendarButton().textContent()).toBe("5 Dec 2025");
    expect(await background(calendarButton())).toBe(await tokenColour("secondary"));
    expect(await heading()).toBe("No pending tasks for 5 Dec 2025");
    expect(await page.getByRole("textbox", { name: "Task name" }).getAttribute("placeholder")).toBe(
      "Add a task for 5 Dec 2025...",
    );
  });
});

describe("month calendar", () => {
  it("lays months out from Sunday with the right number of days", async () => {
    await openOnMonth(2025, 9);
    expect(await monthTitle()).toBe("October 2025");
    expect(await calendar().getByRole("grid").locator("thead").textContent()).toBe(
      "SuMoTuWeThFrSa",
    );
    expect(await blanks().count()).toBe(3); // 1 October 2025 is a Wednesday
    expect(await dayButtons().count()).toBe(31);

    await stepMonths(-20);
    expect(await monthTitle()).toBe("February 2024");
    expect(await dayButtons().count()).toBe(29);
    expect(await dayButtons().last().textContent()).toBe("29");

    // Years roll over both ways.
    await calendar().getByRole("button", { name: "Previous month" }).click();
    await calendar().getByRole("button", { name: "Previous month" }).click();
    expect(await monthTitle()).toBe("December 2023");
    await calendar().getByRole("button", { name: "Next month" }).click();
    expect(await monthTitle()).toBe("January 2024");
  });

  it("marks the selected day and today, and labels a September date the en-IN way", async () => {
    const now = new Date();
    await openOnMonth(now.getFullYear(), now.getMonth());
    const todayButton = dayButtons().nth(now.getDate() - 1);
    // Selected wins over today, and the day carries its full name.
    expect(await background(todayButton)).toBe(await tokenColour("primary"));
    expect(await todayButton.getAttribute("aria-label")).toMatch(
      new RegExp(`^Today, \\w+day, \\w+ ${now.getDate()}\\w\\w, ${now.getFullYear()}, selected$`),
    );
    await segment("Yesterday").click();
    // The closing calendar still shows the old selection while it fades out.
    await calendar().waitFor({ state: "detached" });
    await calendarButton().click();
    const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
    const days = await calendar().locator("td[aria-selected=true]").allTextContents();
    expect(days).toEqual([String(yesterday.getDate())]);
    if (yesterday.getMonth() === now.getMonth()) {
      expect(await background(todayButton)).toBe(await tokenColour("accent"));
      expect(await todayButton.evaluate((b) => getComputedStyle(b).fontWeight)).toBe("500");
    }

    await calendar().getByRole("button", { name: "Next month" }).click();
    await calendarButton().click(); // close
    await openOnMonth(2025, 8, yesterday);
    await dayButtons().nth(4).click();
    expect(await calendarButton().textContent()).toBe("5 Sept 2025");
  });
});

describe("opening and closing", () => {
  it("closes on an outside press and on Escape, and reopens on the selected date's month", async () => {
    await calendarButton().click();
    await calendar().waitFor();
    expect(await calendarButton().getAttribute("aria-expanded")).toBe("true");
    // The focus moves into the calendar, onto the selected day.
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label")))
      .toMatch(/^Today, .*, selected$/);
    // Pressing in the selector but outside its buttons keeps the calendar open.
    const selector = (await page.locator("[data-slot=date-selector]").boundingBox())!;
    await page.mouse.click(selector.x + selector.width / 2, selector.y + selector.height / 2);
    expect(await calendar().isVisible()).toBe(true);
    await page.mouse.click(400, 550); // empty space below the list
    await calendar().waitFor({ state: "detached" });
    expect(await calendarButton().getAttribute("aria-expanded")).toBe("false");
    expect(await pressed("Today")).toBe(true);

    await calendarButton().click();
    await calendar().getByRole("button", { name: "Previous month" }).click(); // inside: stays open
    await page.keyboard.press("Escape");
    await calendar().waitFor({ state: "detached" });

    // Browsed away before closing; reopening shows the selected date's month again.
    const now = new Date();
    await calendarButton().click();
    expect(await monthTitle()).toBe(
      new Intl.DateTimeFormat("en-IN", { month: "long", year: "numeric" }).format(now),
    );
  });

  it("selects today from the segmented control while the calendar is open", async () => {
    await segment("Yesterday").click();
    await calendarButton().click();
    await calendar().waitFor();
    await segment("Today").click();
    await calendar().waitFor({ state: "detached" });
    expect(await pressed("Today")).toBe(true);
    await eventually(() => page.locator('[data-slot="task-name"]').allTextContents()).toEqual([
      "Today's task",
    ]);
  });

  // The calendar's code loads after the first drawing; a press that comes first waits for it.
  it("opens onto the selected day once its code arrives, and says so when it cannot load", async () => {
    const code = "**/month-calendar-*.js";
    /** Reloads with the calendar's code held back until `release`; `arrived` once asked for. */
    const reloadHoldingCode = async () => {
      let release!: () => void;
      const held = new Promise<void>((resolve) => (release = resolve));
      let requested!: () => void;
      const arrived = new Promise<void>((resolve) => (requested = resolve));
      await page.unroute(code);
      await page.route(code, async (route) => {
        requested();
        await held;
        await route.continue();
      });
      await page.reload();
      await drawn(page);
      return { arrived, release };
    };

    let hold = await reloadHoldingCode();
    await calendarButton().click();
    await hold.arrived;
    expect(await calendar().count()).toBe(0);
    expect(await calendarButton().getAttribute("aria-expanded")).toBe("false");
    hold.release();
    await calendar().waitFor();
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label")))
      .toMatch(/^Today, .*, selected$/);

    // A day chosen while the code is on its way cancels the opening.
    hold = await reloadHoldingCode();
    await calendarButton().click();
    await hold.arrived;
    await segment("Yesterday").click();
    const loaded = page.waitForResponse(code);
    hold.release();
    await loaded;
    await settled(page);
    expect(await calendar().count()).toBe(0);
    expect(await pressed("Yesterday")).toBe(true);

    await page.unroute(code);
    await page.route(code, (route) => route.abort());
    await page.reload();
    await drawn(page);
    await calendarButton().click();
    await expect
      .poll(() => calendar().getByRole("alert").textContent())
      .toBe("The calendar could not be loaded.");
    expect(await calendar().getByRole("grid").count()).toBe(0);
  });
});
