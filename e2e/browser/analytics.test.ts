// The Analytics section in real Chromium against the built page, on a fixed clock.
import type { Locator, Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { settled, startSession, type Session } from "./harness";

// Friday 5 December 2025, noon local time: the last seven days run from 29 Nov to 5 Dec.
const NOW = new Date(2025, 11, 5, 12, 0, 0).getTime();
const WEEK = ["29 Nov", "30 Nov", "1 Dec", "2 Dec", "3 Dec", "4 Dec", "5 Dec"];

interface SeedTask {
  id: string;
  name: string;
  date: string;
  completed?: boolean;
  totalFocusTime?: number;
  isRunning?: boolean;
  startedAt?: number | null;
}

function seedScript(tasks: SeedTask[]): string {
  const full = tasks.map((task) => ({
    completed: false,
    totalFocusTime: 0,
    isRunning: false,
    startedAt: null,
    focusIntervals: [],
    ...task,
  }));
  return `localStorage.setItem("norva-tasks", ${JSON.stringify(JSON.stringify(full))});`;
}

let session: Session | undefined;

afterEach(async () => {
  await session?.close();
  session = undefined;
});

async function openAnalytics(tasks: SeedTask[], viewport = { width: 700, height: 1000 }) {
  session = await startSession({ initScript: seedScript(tasks), viewport });
  await session.context.clock.install({ time: NOW });
  const page = await session.open("/");
  await page.getByRole("tab", { name: "Analytics" }).click();
  return page;
}

const panel = (page: Page, name: string) => page.getByRole("region", { name });
const tile = (region: Locator, label: string) =>
  region.locator(`[data-stat="${label}"] > div:last-child`);

async function expectTiles(region: Locator, figures: Record<string, string>) {
  for (const [label, value] of Object.entries(figures)) {
    await expect.poll(() => tile(region, label).textContent()).toBe(value);
  }
}

/** Each chart's x-axis labels, and the centre x of each drawn bar segment with its series. */
async function readChart(chart: Locator) {
  return chart.evaluate((root) => {
    const labels = [...root.querySelectorAll(".recharts-xAxis-tick-labels text")].map((text) => ({
      label: text.textContent,
      x: Number(text.getAttribute("x")),
    }));
    const bars = [...root.querySelectorAll(".recharts-bar-rectangle path")].map((path) => ({
      fill: path.getAttribute("fill"),
      x: Number(path.getAttribute("x")) + Number(path.getAttribute("width")) / 2,
      y: Number(path.getAttribute("y")),
      width: Number(path.getAttribute("width")),
      height: Number(path.getAttribute("height")),
    }));
    return { labels, bars };
  });
}

/** Reads a chart once its bars have stopped animating (two equal readings in a row). */
async function readSettledChart(chart: Locator) {
  let last = JSON.stringify(await readChart(chart));
  for (let attempt = 0; attempt < 50; attempt += 1) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    const next = JSON.stringify(await readChart(chart));
    if (next === last) return JSON.parse(next) as Awaited<ReturnType<typeof readChart>>;
    last = next;
  }
  throw new Error("chart kept moving");
}

async function chooseOverall(page: Page, preset?: string) {
  await page.getByRole("tab", { name: "Overall Analytics" }).click();
  if (preset) await page.getByRole("button", { name: preset, exact: true }).click();
  return panel(page, "Overall Analytics");
}

describe("Today's Summary", () => {
  it("shows zeros and empty lists with no tasks", async () => {
    const page = await openAnalytics([]);
    const today = panel(page, "Today's Summary");
    await expectTiles(today, { Completed: "0", Pending: "0", "Total Time": "00:00:00" });
    await expect.poll(() => today.getByText("0%", { exact: true }).count()).toBe(1);
    await expect.poll(() => today.getByText("0h 0m used").count()).toBe(1);
    await expect.poll(() => today.getByText("No pending tasks for today.").count()).toBe(1);
    const indicator = today.locator("[data-slot=progress-indicator]");
    expect((await indicator.boundingBox())?.width).toBe(0);
  });

  it("replaces every task with the sample set and shows its figures", async () => {
    const page = await openAnalytics([
      { id: "old-today", name: "Old task", date: "2025-12-05", totalFocusTime: 600 },
      { id: "old-january", name: "January task", date: "2025-01-10", completed: true },
    ]);
    const today = panel(page, "Today's Summary");
    await expectTiles(today, { Completed: "0", Pending: "1", "Total Time": "00:10:00" });

    await today.getByRole("button", { name: "Load sample data" }).click();

    await expectTiles(today, { Completed: "2", Pending: "1", "Total Time": "15:36:00" });
    const stored = await page.evaluate(() => localStorage.getItem("norva-tasks"));
    const ids = (JSON.parse(stored ?? "[]") as { id: string }[]).map((task) => task.id);
    expect(ids).toEqual([
      "sample-today-1",
      "sample-today-2",
      "sample-today-3",
      "sample-yesterday-1",
    ]);
    expect(await today.getByText("65%", { exact: true }).count()).toBe(1);
    expect(await today.getByText("15h 36m used").count()).toBe(1);

    const bar = today.getByRole("progressbar", { name: "Daily time utilization" });
    expect(Number(await bar.getAttribute("aria-valuenow"))).toBeCloseTo(65, 6);
    const track = await bar.locator("[data-slot=progress-track]").boundingBox();
    expect(track?.height).toBe(10);
    // The fill eases to its new width, so read it once the transition has had its time.
    const filled = async () => {
      const fill = await bar.locator("[data-slot=progress-indicator]").boundingBox();
      return (fill?.width ?? 0) / (track?.width ?? 1);
    };
    await expect.poll(filled).toBeCloseTo(0.65, 2);

    const breakdown = today.getByRole("tablist", { name: "Tasks breakdown status" });
    expect(await breakdown.getByRole("tab").allTextContents()).toEqual([
      "Pending (1)",
      "Completed (2)",
    ]);
    expect(await today.locator("li").allTextContents()).toEqual([
      "Code review & bug fixes04:00:00",
    ]);
    await breakdown.getByRole("tab", { name: "Completed (2)" }).click();
    await expect
      .poll(() => today.locator("li").allTextContents())
      .toEqual(["Design system & UI components05:20:00", "Build Analytics dashboard06:16:00"]);
  });

  it("moves every second while a timer runs", async () => {
    const page = await openAnalytics([
      {
        id: "live",
        name: "Live task",
        date: "2025-12-05",
        totalFocusTime: 3600,
        isRunning: true,
        startedAt: NOW - 10_000,
      },
    ]);
    // Far enough ahead that a slow page load cannot have passed it.
    await page.clock.pauseAt(NOW + 60_000);
    const today = panel(page, "Today's Summary");
    await expect.poll(() => today.getByText("Running", { exact: true }).count()).toBe(1);

    const seconds = async () => {
      const text = (await tile(today, "Total Time").textContent()) ?? "";
      const [h, m, s] = text.split(":").map(Number);
      return (h ?? 0) * 3600 + (m ?? 0) * 60 + (s ?? 0);
    };
    const barValue = async () =>
      Number(await today.getByRole("progressbar").getAttribute("aria-valuenow"));
    const before = await seconds();
    const valueBefore = await barValue();
    expect(before).toBeGreaterThanOrEqual(3610);

    await page.clock.runFor(3000);
    await expect.poll(seconds).toBe(before + 3);
    expect(await barValue()).toBeGreaterThan(valueBefore);
    const listed = await today.locator("li").textContent();
    expect(listed).toContain("Running");

    const overall = await chooseOverall(page);
    const overallSeconds = async () => (await tile(overall, "Total Time").textContent()) ?? "";
    const first = await overallSeconds();
    await page.clock.runFor(2000);
    await expect.poll(overallSeconds).not.toBe(first);
  });
});

describe("Overall Analytics", () => {
  async function withSampleWeek() {
    const page = await openAnalytics([]);
    await page.getByRole("button", { name: "Load sample data" }).click();
    return page;
  }

  it("draws the last seven days oldest first, with exact times and ordered series", async () => {
    const page = await withSampleWeek();
    const overall = await chooseOverall(page, "Last 7 Days");
    await expectTiles(overall, { "Total Time": "20:21:00", Completed: "3", Pending: "1" });

    const [timeChart, tasksChart] = await overall.locator("[data-slot=chart]").all();
    if (!timeChart || !tasksChart) throw new Error("both charts should be drawn");
    await expect
      .poll(async () => (await readChart(timeChart)).labels.map((l) => l.label))
      .toEqual(WEEK);
    const time = await readSettledChart(timeChart);
    const tasks = await readSettledChart(tasksChart);
    expect(tasks.labels.map((l) => l.label)).toEqual(WEEK);

    // Only 4 and 5 Dec have time, and their bars stand over their own labels.
    const xOf = (labels: typeof time.labels, day: string) =>
      labels.find((l) => l.label === day)?.x ?? NaN;
    expect(time.bars).toHaveLength(2);
    expect(Math.abs(time.bars[0]!.x - xOf(time.labels, "4 Dec"))).toBeLessThan(2);
    expect(Math.abs(time.bars[1]!.x - xOf(time.labels, "5 Dec"))).toBeLessThan(2);
    expect(time.bars[1]!.height / time.bars[0]!.height).toBeCloseTo(15.6 / 4.75, 1);

    // 5 Dec stacks completed (emerald) under pending (amber).
    const today = tasks.bars.filter((b) => Math.abs(b.x - xOf(tasks.labels, "5 Dec")) < 2);
    expect(today.map((b) => b.fill)).toEqual([
      "var(--color-completedCount)",
      "var(--color-pendingCount)",
    ]);
    expect(today[0]!.y).toBeGreaterThan(today[1]!.y);
    // The series colours hold in both looks.
    const colours = (dark: boolean) =>
      tasksChart.evaluate((root, dark) => {
        document.documentElement.classList.toggle("dark", dark);
        const style = getComputedStyle(root);
        return [
          style.getPropertyValue("--color-completedCount"),
          style.getPropertyValue("--color-pendingCount"),
        ];
      }, dark);
    expect(await colours(true)).toEqual(["#10b981", "#f59e0b"]);
    expect(await colours(false)).toEqual(["#10b981", "#f59e0b"]);

    expect(await tasksChart.locator("[data-slot=chart-legend] > div").allTextContents()).toEqual([
      "Completed",
      "Pending",
    ]);

    await hoverDay(page, timeChart, xOf(time.labels, "4 Dec"));
    const timeTip = timeChart.locator("[data-slot=chart-tooltip]");
    await expect.poll(() => timeTip.textContent()).toBe("4 Dec04:45:00");

    await hoverDay(page, tasksChart, xOf(tasks.labels, "5 Dec"));
    const tasksTip = tasksChart.locator("[data-slot=chart-tooltip]");
    await expect.poll(() => tasksTip.locator("> div").first().textContent()).toBe("5 Dec");
    expect(await tasksTip.locator("> div").last().locator("> div").allTextContents()).toEqual([
      "Completed2",
      "Pending1",
    ]);
  });

  it("labels all seven days in both charts of an 800 px window, without overlap", async () => {
    const page = await openAnalytics([], { width: 800, height: 600 });
    await page.getByRole("button", { name: "Load sample data" }).click();
    const overall = await chooseOverall(page, "Last 7 Days");
    const presets = overall.getByRole("group", { name: "Range" });
    expect(await presets.getByRole("button", { pressed: true }).allTextContents()).toEqual([
      "Last 7 Days",
    ]);
    for (const chart of await overall.locator("[data-slot=chart]").all()) {
      await expect
        .poll(async () => (await readChart(chart)).labels.map((l) => l.label))
        .toEqual(WEEK);
      const boxes = await chart
        .locator(".recharts-xAxis-tick-labels text")
        .evaluateAll((texts) => texts.map((t) => t.getBoundingClientRect().toJSON() as DOMRect));
      for (let i = 1; i < boxes.length; i++) {
        expect(boxes[i]!.left).toBeGreaterThan(boxes[i - 1]!.right);
      }
    }
  });

  it("keeps the range for Custom Range and takes new ranges from the picker", async () => {
    const page = await withSampleWeek();
    const overall = await chooseOverall(page, "Last 7 Days");
    await overall.getByRole("button", { name: "Custom Range" }).click();

    const trigger = overall.locator("[data-slot=popover-trigger]");
    await expect.poll(() => trigger.textContent()).toBe("29 Nov 2025 \u2013 Today");
    await expectTiles(overall, { "Total Time": "20:21:00", Completed: "3", Pending: "1" });

    await trigger.click();
    const calendar = page.locator("[data-slot=calendar]");
    await calendar.waitFor();
    const cell = (key: string) => calendar.locator(`td[data-day="${key}"]`);
    expect(await cell("2025-11-30").getAttribute("aria-selected")).toBe("true");
    expect(await cell("2025-12-05").locator("button").getAttribute("data-range-end")).toBe("true");
    expect(await cell("2025-12-06").getAttribute("aria-selected")).toBeNull();

    // Choosing the last day of the range again leaves that day alone selected.
    await cell("2025-12-05").locator("button").click();
    await expect.poll(() => trigger.textContent()).toBe("Today");
    await expectTiles(overall, { "Total Time": "15:36:00", Completed: "2", Pending: "1" });
    const oneDay = overall.locator("[data-slot=chart]").first();
    await expect
      .poll(async () => (await readChart(oneDay)).labels.map((l) => l.label))
      .toEqual(["5 Dec"]);
    // One day's bar stays bar-sized rather than spanning the card.
    const [dayBar] = (await readSettledChart(oneDay)).bars;
    expect(dayBar?.width).toBeGreaterThan(0);
    expect(dayBar?.width).toBeLessThanOrEqual(48);
    expect(await calendar.isVisible()).toBe(true);

    // Choosing that single day once more clears the calendar's selection: nothing changes.
    await cell("2025-12-05").locator("button").click();
    await settled(page);
    expect(await trigger.textContent()).toBe("Today");
    await expectTiles(overall, { "Total Time": "15:36:00", Completed: "2", Pending: "1" });

    // An earlier day extends the range back to it.
    await cell("2025-12-04").locator("button").click();
    await expect.poll(() => trigger.textContent()).toBe("Yesterday \u2013 Today");
    await expectTiles(overall, { "Total Time": "20:21:00", Completed: "3", Pending: "1" });

    // Arrow keys carry the input focus from day button to day button.
    await cell("2025-12-04").locator("button").focus();
    await page.keyboard.press("ArrowRight");
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.closest("td")?.dataset.day))
      .toBe("2025-12-05");

    await page.keyboard.press("Escape");
    await expect.poll(() => calendar.count()).toBe(0);
    await trigger.click();
    await calendar.waitFor();
    await overall.getByRole("heading", { name: "Overall Analytics" }).click();
    await expect.poll(() => calendar.count()).toBe(0);
    expect(await trigger.textContent()).toBe("Yesterday \u2013 Today");
  });

  it("starts afresh after leaving the section", async () => {
    const page = await withSampleWeek();
    await chooseOverall(page, "Last 7 Days");
    await page.getByRole("tab", { name: "Tasks" }).click();
    await page.getByRole("tab", { name: "Analytics" }).click();

    const sections = page.getByRole("tablist", { name: "Analytics sections" });
    expect(
      await sections.getByRole("tab", { name: "Today's Summary" }).getAttribute("aria-selected"),
    ).toBe("true");
    await panel(page, "Today's Summary").waitFor();

    const overall = await chooseOverall(page);
    const presets = overall.getByRole("group", { name: "Range" });
    expect(await presets.getByRole("button", { pressed: true }).allTextContents()).toEqual([
      "Today",
    ]);
    await expectTiles(overall, { "Total Time": "15:36:00", Completed: "2", Pending: "1" });
    expect(await overall.locator("[data-slot=popover-trigger]").count()).toBe(0);
  });
});

/** Moves the pointer over the middle of a day's column in a chart's plot area. */
async function hoverDay(page: Page, chart: Locator, x: number) {
  const box = await chart.locator(".recharts-surface").boundingBox();
  if (!box) throw new Error("chart has no surface");
  await page.mouse.move(box.x + x, box.y + box.height / 2);
}
