// The main window's frame in real Chromium: the page root's choice of view, the header grid,
// the section tabs and their keyboard, and the content column.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startSession, type Session } from "./harness";

let session: Session;
beforeAll(async () => {
  session = await startSession({ viewport: { width: 1400, height: 700 } });
});
afterAll(async () => {
  await session.close();
});

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

const box = async (page: Page, selector: string): Promise<Box> => {
  const found = await page.locator(selector).first().boundingBox();
  if (!found) throw new Error(`${selector} is not drawn`);
  return found;
};

const style = (page: Page, selector: string, properties: string[]) =>
  page
    .locator(selector)
    .first()
    .evaluate((element, names) => {
      const computed = getComputedStyle(element);
      return Object.fromEntries(names.map((name) => [name, computed.getPropertyValue(name)]));
    }, properties);

describe("page root", () => {
  it.each([
    { query: "?mode=popup", main: false },
    { query: "?mode=Popup", main: true },
    { query: "?mode=", main: true },
    { query: "?mode=popup2", main: true },
    { query: "", main: true },
  ])("address $query draws the main layout: $main", async ({ query, main }) => {
    const page = await session.open("/" + query);
    await page.waitForFunction(() => document.getElementById("root")?.childElementCount);
    expect(await page.getByRole("tablist", { name: "Main sections" }).count()).toBe(main ? 1 : 0);
    expect(await page.locator("main > [data-slot=tabs] > header").count()).toBe(main ? 1 : 0);
    await page.close();
  });
});

describe("main layout", () => {
  it("lays out the header and the content column at the stated sizes", async () => {
    const page = await session.open("/");
    const header = page.locator("header");
    await header.waitFor();
    const width = 1400;

    expect(
      await style(page, "header", ["padding", "border-bottom-width", "border-bottom-color"]),
    ).toEqual(
      await page.evaluate(() => {
        const probe = document.createElement("div");
        probe.style.color = "var(--border)";
        document.body.append(probe);
        const border = getComputedStyle(probe).color;
        probe.remove();
        return {
          padding: "12px 24px",
          "border-bottom-width": "1px",
          "border-bottom-color": border,
        };
      }),
    );
    expect(await style(page, "header h1", ["font-size", "font-weight", "letter-spacing"])).toEqual({
      "font-size": "14px",
      "font-weight": "600",
      "letter-spacing": "-0.35px",
    });
    expect(await page.locator("header h1").textContent()).toBe("Norva");

    // The section tabs sit in the exact middle of the window whatever stands beside them.
    const list = await box(page, '[role=tablist][aria-label="Main sections"]');
    expect(list.height).toBe(36);
    expect(Math.abs(list.x + list.width / 2 - width / 2)).toBeLessThanOrEqual(0.5);
    expect(
      await style(page, "[data-slot=tabs-list]", ["border-top-left-radius", "padding"]),
    ).toEqual({
      "border-top-left-radius": "10px",
      padding: "4px",
    });
    expect(await style(page, "[data-slot=tabs-trigger]", ["border-top-left-radius"])).toEqual({
      "border-top-left-radius": "8px",
    });
    const triggers = page.getByRole("tablist", { name: "Main sections" }).getByRole("tab");
    expect(await triggers.allTextContents()).toEqual(["Tasks", "Analytics"]);
    for (const trigger of await triggers.all()) {
      expect(
        await trigger.locator("svg").evaluate((svg) => svg.getBoundingClientRect().width),
      ).toBe(16);
    }

    // Right-hand group: clear-all, then the theme switch, against the right padding.
    const clearAll = await box(page, 'button[aria-label="Clear all data"]');
    const themeSwitch = await box(page, '[role=group][aria-label="Theme"]');
    expect([clearAll.width, clearAll.height]).toEqual([28, 28]);
    // A ghost button: no background until hovered, then the muted colour.
    const clearButton = page.locator('button[aria-label="Clear all data"]');
    const backgroundOf = () => clearButton.evaluate((b) => getComputedStyle(b).backgroundColor);
    expect(await backgroundOf()).toBe("rgba(0, 0, 0, 0)");
    await clearButton.hover();
    // It transitions there.
    await expect.poll(backgroundOf).toBe(
      await page.evaluate(() => {
        const probe = document.createElement("div");
        probe.style.backgroundColor = "var(--muted)";
        document.body.append(probe);
        const colour = getComputedStyle(probe).backgroundColor;
        probe.remove();
        return colour;
      }),
    );
    expect(themeSwitch.height).toBe(32);
    expect(themeSwitch.x - (clearAll.x + clearAll.width)).toBe(8);
    expect(themeSwitch.x + themeSwitch.width).toBe(width - 24);
    const switchButtons = page.locator('[role=group][aria-label="Theme"] button');
    expect(
      await switchButtons.evaluateAll((buttons) =>
        buttons.map((b) => b.getAttribute("aria-label")),
      ),
    ).toEqual(["Light theme", "Dark theme", "System theme"]);
    const first = await switchButtons.first().boundingBox();
    expect([first?.width, first?.height]).toEqual([28, 28]);

    // The content column is 768 px wide and centred, with 24 px of padding.
    const column = await box(page, "main > [data-slot=tabs] > div");
    expect(column.width).toBe(768);
    expect(column.x).toBe((width - 768) / 2);
    const panel = await box(page, "[data-slot=tabs-content]");
    expect(panel.x - column.x).toBe(24);
    expect(panel.width).toBe(768 - 48);
    await page.close();
  });

  // 400 and 460: the tabs take a row of their own; 520: one row, too narrow to centre the tabs
  // exactly.
  it.each([
    { width: 400, centred: true },
    { width: 460, centred: true },
    { width: 520, centred: false },
    { width: 640, centred: true },
  ])(
    "keeps the title, the section tabs and the controls apart in a $width px window",
    async ({ width, centred }) => {
      const narrow = await startSession({ viewport: { width, height: 400 } });
      try {
        const page = await narrow.open("/");
        const boxes = await Promise.all(
          ["header h1", "header [role=tablist]", "header > div:last-child"].map((selector) =>
            box(page, selector),
          ),
        );
        const [title, tabs, controls] = boxes as [Box, Box, Box];
        const apart = (a: Box, b: Box) =>
          a.x + a.width < b.x ||
          b.x + b.width < a.x ||
          a.y + a.height < b.y ||
          b.y + b.height < a.y;
        expect(apart(title, tabs), "title and tabs").toBe(true);
        expect(apart(tabs, controls), "tabs and controls").toBe(true);
        expect(apart(title, controls), "title and controls").toBe(true);
        for (const b of boxes) {
          expect(b.x).toBeGreaterThanOrEqual(24);
          expect(b.x + b.width).toBeLessThanOrEqual(width - 24);
        }
        if (centred) expect(Math.abs(tabs.x + tabs.width / 2 - width / 2)).toBeLessThanOrEqual(0.5);
      } finally {
        await narrow.close();
      }
    },
  );

  it("moves focus with the arrow keys, Home and End, and selects only on Enter or Space", async () => {
    const page = await session.open("/");
    const sections = page.getByRole("tablist", { name: "Main sections" });
    const tasks = sections.getByRole("tab", { name: "Tasks" });
    const analytics = sections.getByRole("tab", { name: "Analytics" });
    const focused = () => page.evaluate(() => document.activeElement?.textContent ?? "");
    const selected = async () => ({
      tasks: await tasks.getAttribute("data-active"),
      analytics: await analytics.getAttribute("data-active"),
    });
    const onTasks = { tasks: "", analytics: null };
    const onAnalytics = { tasks: null, analytics: "" };

    expect(await selected()).toEqual(onTasks);
    await tasks.focus();
    const moves: [string, string][] = [
      ["ArrowRight", "Analytics"],
      ["ArrowRight", "Tasks"],
      ["ArrowLeft", "Analytics"],
      ["ArrowLeft", "Tasks"],
      ["End", "Analytics"],
      ["Home", "Tasks"],
      ["End", "Analytics"],
    ];
    for (const [key, expected] of moves) {
      await page.keyboard.press(key);
      expect(await focused(), `after ${key}`).toBe(expected);
    }
    expect(await selected()).toEqual(onTasks);

    await page.keyboard.press("Enter");
    expect(await selected()).toEqual(onAnalytics);
    await page.keyboard.press("Home");
    await page.keyboard.press("Space");
    expect(await selected()).toEqual(onTasks);
    await page.close();
  });

  it("loads the Analytics code only when the section is opened, and never in the popup", async () => {
    const scriptsOf = async (path: string, openAnalytics: boolean) => {
      const page = await session.context.newPage();
      const requested: string[] = [];
      page.on("request", (request) => {
        const url = new URL(request.url());
        if (url.pathname.endsWith(".js")) requested.push(url.pathname);
      });
      await page.goto(session.baseUrl + path);
      await page.locator("#root > *").first().waitFor();
      const beforeAnalytics = [...requested];
      if (openAnalytics) {
        await page
          .getByRole("tablist", { name: "Main sections" })
          .getByRole("tab", { name: "Analytics" })
          .click();
        await page.locator("[data-slot=tabs-content]").getByRole("tablist").first().waitFor();
      }
      await page.close();
      return { beforeAnalytics, all: requested };
    };
    const isAnalytics = (path: string) => /analytics-view/.test(path);

    const main = await scriptsOf("/", true);
    expect(main.beforeAnalytics.some(isAnalytics)).toBe(false);
    expect(main.all.some(isAnalytics)).toBe(true);

    const popup = await scriptsOf("/?mode=popup", false);
    expect(popup.all.some(isAnalytics)).toBe(false);
    expect(popup.all.some((path) => /main-layout/.test(path))).toBe(false);
  });

  it("draws only the selected section and starts on Tasks after a reload", async () => {
    const page = await session.open("/");
    const panels = page.locator("main > [data-slot=tabs] > div > [data-slot=tabs-content]");
    await panels.first().waitFor();
    const shownFor = async () => {
      expect(await panels.count()).toBe(1);
      const labelledBy = await panels.getAttribute("aria-labelledby");
      return page.locator(`[id="${labelledBy}"]`).textContent();
    };
    expect(await shownFor()).toBe("Tasks");
    const tasksView = await panels.innerHTML();
    expect(tasksView.length).toBeGreaterThan(0);

    await page
      .getByRole("tablist", { name: "Main sections" })
      .getByRole("tab", { name: "Analytics" })
      .click();
    await expect.poll(shownFor).toBe("Analytics");

    await page.reload();
    await expect.poll(shownFor).toBe("Tasks");
    await page.close();
  });
});
