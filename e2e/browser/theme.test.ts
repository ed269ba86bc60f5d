// The theme in real Chromium: the inline pre-paint script, the switch, and how a choice
// travels between two pages of one origin (the two windows share local storage).
import { afterEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { hostMessages, recordingHost, settled, startSession, type Session } from "./harness";

const THEME_KEY = "norva-theme";

let session: Session | undefined;
afterEach(async () => {
  await session?.close();
  session = undefined;
});

const isDark = (page: Page) =>
  page.evaluate(() => document.documentElement.classList.contains("dark"));
const storedTheme = (page: Page) => page.evaluate((key) => localStorage.getItem(key), THEME_KEY);
const pressedButton = (page: Page) =>
  page.getByRole("group", { name: "Theme" }).locator('button[aria-pressed="true"]');

/** Seeds the stored theme once per test context, not again on later loads. */
function seedScript(stored: string): string {
  return `
    if (!sessionStorage.getItem("seeded")) {
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem(${JSON.stringify(THEME_KEY)}, ${JSON.stringify(stored)});
    }
  `;
}

describe("pre-paint script", () => {
  it("sets the class before the first frame from the stored choice and the system scheme", async () => {
    session = await startSession({
      initScript: `requestAnimationFrame(() => {
        window.__firstFrameDark = document.documentElement.classList.contains("dark");
      });`,
    });
    const cases = [
      { stored: "dark", scheme: "light", dark: true },
      { stored: "light", scheme: "dark", dark: false },
      { stored: null, scheme: "dark", dark: true },
      { stored: null, scheme: "light", dark: false },
      { stored: "system", scheme: "dark", dark: true },
      { stored: "Dark", scheme: "light", dark: false },
      { stored: "Dark", scheme: "dark", dark: true },
      { stored: "blue", scheme: "dark", dark: true },
      { stored: "blue", scheme: "light", dark: false },
    ] as const;
    const seeder = await session.context.newPage();
    await seeder.route("**/*", (route) => route.fulfill({ body: "<!doctype html>" }));
    await seeder.goto(session.baseUrl + "/blank");
    const seen = [];
    for (const { stored, scheme } of cases) {
      await seeder.evaluate(
        ([key, value]) =>
          value === null ? localStorage.removeItem(key) : localStorage.setItem(key, value),
        [THEME_KEY, stored] as const,
      );
      const page = await session.context.newPage();
      await page.emulateMedia({ colorScheme: scheme });
      // Without the page's own script only the inline head script can set the class.
      await page.route("**/assets/*.js", (route) => route.abort());
      await page.goto(session.baseUrl + "/");
      await page.waitForFunction(() => "__firstFrameDark" in window);
      const firstFrame = await page.evaluate(
        () => (window as { __firstFrameDark?: boolean }).__firstFrameDark,
      );
      seen.push({ stored, scheme, dark: firstFrame, afterLoad: await isDark(page) });
      await page.close();
    }
    expect(seen).toEqual(cases.map((c) => ({ ...c, afterLoad: c.dark })));
  });
});

describe("theme switch", () => {
  it("with nothing stored and a dark system, starts dark on System and writes nothing", async () => {
    session = await startSession({ colorScheme: "dark" });
    const page = await session.open("/");
    await expect.poll(() => pressedButton(page).getAttribute("aria-label")).toBe("System theme");
    expect(await isDark(page)).toBe(true);
    expect(await storedTheme(page)).toBeNull();
  });

  it.each(["Dark", "blue"])(
    "treats stored %s as System and leaves it in storage",
    async (stored) => {
      session = await startSession({ colorScheme: "light", initScript: seedScript(stored) });
      const page = await session.open("/");
      await expect.poll(() => pressedButton(page).getAttribute("aria-label")).toBe("System theme");
      expect(await isDark(page)).toBe(false);
      expect(await storedTheme(page)).toBe(stored);
    },
  );

  it("stores each choice, marks it pressed and follows the system only on System", async () => {
    session = await startSession({ colorScheme: "light" });
    const page = await session.open("/");
    const group = page.getByRole("group", { name: "Theme" });

    await group.getByRole("button", { name: "Dark theme" }).click();
    expect(await isDark(page)).toBe(true);
    expect(await storedTheme(page)).toBe("dark");
    expect(
      await group.getByRole("button", { name: "Dark theme" }).getAttribute("aria-pressed"),
    ).toBe("true");
    expect(
      await group.getByRole("button", { name: "System theme" }).getAttribute("aria-pressed"),
    ).toBe("false");

    // Pressing it again writes the same value and changes nothing visible.
    await page.evaluate((key) => localStorage.removeItem(key), THEME_KEY);
    await group.getByRole("button", { name: "Dark theme" }).click();
    expect(await storedTheme(page)).toBe("dark");
    expect(await isDark(page)).toBe(true);

    // System after Dark while the system is light: the class goes at once, then follows the system.
    await group.getByRole("button", { name: "System theme" }).click();
    expect(await isDark(page)).toBe(false);
    expect(await storedTheme(page)).toBe("system");
    await page.emulateMedia({ colorScheme: "dark" });
    await expect.poll(() => isDark(page)).toBe(true);
    await page.emulateMedia({ colorScheme: "light" });
    await expect.poll(() => isDark(page)).toBe(false);

    // Light ignores the system.
    await group.getByRole("button", { name: "Light theme" }).click();
    await page.emulateMedia({ colorScheme: "dark" });
    await expect
      .poll(() => page.evaluate(() => matchMedia("(prefers-color-scheme: dark)").matches))
      .toBe(true);
    await settled(page);
    expect(await isDark(page)).toBe(false);
    expect(await storedTheme(page)).toBe("light");
  });
});

describe("two pages of one origin", () => {
  it("a choice in one page reaches the other through the storage event", async () => {
    session = await startSession({ colorScheme: "light" });
    const main = await session.open("/");
    const popup = await session.open("/?mode=popup");
    await main
      .getByRole("group", { name: "Theme" })
      .getByRole("button", { name: "Dark theme" })
      .click();
    await expect.poll(() => isDark(popup)).toBe(true);

    await main
      .getByRole("group", { name: "Theme" })
      .getByRole("button", { name: "Light theme" })
      .click();
    await expect.poll(() => isDark(popup)).toBe(false);

    // Another page clearing all storage (a storage event without a key) falls back to System.
    await main
      .getByRole("group", { name: "Theme" })
      .getByRole("button", { name: "Dark theme" })
      .click();
    await expect.poll(() => isDark(popup)).toBe(true);
    await main.evaluate(() => localStorage.clear());
    await expect.poll(() => isDark(popup)).toBe(false);
  });

  it("a page re-reads the stored choice when its window gains focus", async () => {
    session = await startSession({ colorScheme: "light" });
    const page = await session.open("/");
    await page.getByRole("group", { name: "Theme" }).waitFor();
    // A write from the page itself raises no storage event there, so only focus can pick it up.
    await page.evaluate((key) => localStorage.setItem(key, "dark"), THEME_KEY);
    await settled(page);
    expect(await isDark(page)).toBe(false);
    await page.evaluate(() => window.dispatchEvent(new FocusEvent("focus")));
    await expect.poll(() => isDark(page)).toBe(true);
    await expect.poll(() => pressedButton(page).getAttribute("aria-label")).toBe("Dark theme");
  });
});

describe("the drawn report to the host", () => {
  const reports = async (page: Page) =>
    (await hostMessages(page)).filter((m) => m.command === "page_drawn").map((m) => m.args);

  // The host shows main only once told, filled with this colour until the engine's first frame.
  it("says once that the page has drawn, in the theme's background, and again when it changes", async () => {
    session = await startSession({ colorScheme: "light", initScript: recordingHost() });
    const page = await session.open("/");
    await expect.poll(() => reports(page)).toEqual([{ background: "#ffffff" }]);
    // Content is there when it is sent.
    expect(await page.getByRole("group", { name: "Theme" }).count()).toBe(1);

    await page
      .getByRole("group", { name: "Theme" })
      .getByRole("button", { name: "Dark theme" })
      .click();
    await expect
      .poll(() => reports(page))
      .toEqual([{ background: "#ffffff" }, { background: "#0a0a0a" }]);
    // The clock's tick and other changes to the root's classes send nothing new.
    await page.evaluate(() => document.documentElement.classList.add("opaque-window"));
    await settled(page);
    expect(await reports(page)).toHaveLength(2);
  });
});
