// The style sheet's tokens as Chromium resolves them on the built page, in both looks.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startSession, type Session } from "./harness";

// [token, light, dark]
const TOKENS: [string, string, string][] = [
  ["background", "oklch(100% 0 0)", "oklch(14.5% 0 0)"],
  ["foreground", "oklch(14.5% 0 0)", "oklch(98.5% 0 0)"],
  ["card", "oklch(100% 0 0)", "oklch(20.5% 0 0)"],
  ["card-foreground", "oklch(14.5% 0 0)", "oklch(98.5% 0 0)"],
  ["popover", "oklch(100% 0 0)", "oklch(20.5% 0 0)"],
  ["popover-foreground", "oklch(14.5% 0 0)", "oklch(98.5% 0 0)"],
  ["primary", "oklch(20.5% 0 0)", "oklch(92.2% 0 0)"],
  ["primary-foreground", "oklch(98.5% 0 0)", "oklch(20.5% 0 0)"],
  ["secondary", "oklch(97% 0 0)", "oklch(26.9% 0 0)"],
  ["secondary-foreground", "oklch(20.5% 0 0)", "oklch(98.5% 0 0)"],
  ["muted", "oklch(97% 0 0)", "oklch(26.9% 0 0)"],
  ["muted-foreground", "oklch(55.6% 0 0)", "oklch(70.8% 0 0)"],
  ["accent", "oklch(97% 0 0)", "oklch(26.9% 0 0)"],
  ["accent-foreground", "oklch(20.5% 0 0)", "oklch(98.5% 0 0)"],
  ["destructive", "oklch(57.7% .245 27.325)", "oklch(70.4% .191 22.216)"],
  ["border", "oklch(92.2% 0 0)", "oklch(100% 0 0/.1)"],
  ["input", "oklch(92.2% 0 0)", "oklch(100% 0 0/.15)"],
  ["ring", "oklch(70.8% 0 0)", "oklch(55.6% 0 0)"],
  ["chart-1", "oklch(87% 0 0)", "oklch(87% 0 0)"],
  ["chart-2", "oklch(55.6% 0 0)", "oklch(55.6% 0 0)"],
  ["chart-3", "oklch(43.9% 0 0)", "oklch(43.9% 0 0)"],
  ["chart-4", "oklch(37.1% 0 0)", "oklch(37.1% 0 0)"],
  ["chart-5", "oklch(26.9% 0 0)", "oklch(26.9% 0 0)"],
];

/** Each token as Chromium resolves it, next to the expected value resolved the same way. */
function resolveTokens(page: Page) {
  return page.evaluate((tokens) => {
    const probe = document.createElement("div");
    document.body.append(probe);
    const resolve = (value: string) => {
      probe.style.color = value;
      return getComputedStyle(probe).color;
    };
    const result = tokens.map(([name]) => [name, resolve(`var(--${name})`)] as const);
    probe.remove();
    return Object.fromEntries(result);
  }, TOKENS);
}

function expectedColours(page: Page, look: "light" | "dark") {
  return page.evaluate(
    ({ tokens, index }) => {
      const probe = document.createElement("div");
      document.body.append(probe);
      const result = tokens.map((row) => {
        probe.style.color = row[index] as string;
        return [row[0], getComputedStyle(probe).color] as const;
      });
      probe.remove();
      return Object.fromEntries(result);
    },
    { tokens: TOKENS, index: look === "light" ? 1 : 2 },
  );
}

const rawTokens = (page: Page) =>
  page.evaluate(
    (names) =>
      Object.fromEntries(
        names.map((name) => [
          name,
          getComputedStyle(document.documentElement).getPropertyValue(`--${name}`).trim(),
        ]),
      ),
    TOKENS.map(([name]) => name),
  );

let session: Session;
let page: Page;
const fontRequests: string[] = [];

beforeAll(async () => {
  session = await startSession({ colorScheme: "light" });
  page = await session.context.newPage();
  page.on("request", (request) => {
    if (request.url().endsWith(".woff2")) fontRequests.push(new URL(request.url()).pathname);
  });
  await page.goto(session.baseUrl + "/");
  await page.locator("header").waitFor();
});
afterAll(async () => {
  await session.close();
});

describe("colour tokens", () => {
  it.each(["light", "dark"] as const)("hold the %s values", async (look) => {
    await page.evaluate(
      (dark) => document.documentElement.classList.toggle("dark", dark),
      look === "dark",
    );
    const column = look === "light" ? 1 : 2;
    expect(await rawTokens(page)).toEqual(
      Object.fromEntries(TOKENS.map((row) => [row[0], row[column]])),
    );
    expect(await resolveTokens(page)).toEqual(await expectedColours(page, look));

    // Base rules: body colours and every element's border and outline colour.
    const base = await page.evaluate(() => {
      const body = getComputedStyle(document.body);
      const header = getComputedStyle(document.querySelector("header") as Element);
      const probe = document.createElement("div");
      document.body.append(probe);
      const resolve = (value: string) => {
        probe.style.color = value;
        return getComputedStyle(probe).color;
      };
      const expected = {
        background: resolve("var(--background)"),
        text: resolve("var(--foreground)"),
        border: resolve("var(--border)"),
        outline: resolve("color-mix(in oklab, var(--ring) 50%, transparent)"),
      };
      probe.remove();
      return {
        actual: {
          background: body.backgroundColor,
          text: body.color,
          border: header.borderBottomColor,
          outline: header.outlineColor,
        },
        expected,
      };
    });
    expect(base.actual).toEqual(base.expected);
  });

  it("switch all at once with the dark class, without reloading the style sheet", async () => {
    await page.evaluate(() => document.documentElement.classList.remove("dark"));
    const light = await resolveTokens(page);
    await page.evaluate(() => document.documentElement.classList.add("dark"));
    const dark = await resolveTokens(page);
    for (const [name, lightValue, darkValue] of TOKENS) {
      expect(dark[name] === light[name], name).toBe(lightValue === darkValue);
    }
    await page.evaluate(() => document.documentElement.classList.remove("dark"));
  });
});

describe("typography", () => {
  it("draws the page in Geist Variable, fetching only the subset its characters need", async () => {
    await page.evaluate(() => document.fonts.ready);
    const font = await page.evaluate(() => ({
      family: getComputedStyle(document.documentElement).fontFamily,
      loaded: document.fonts.check('16px "Geist Variable"', "Norva"),
      lineHeight: getComputedStyle(document.documentElement).lineHeight,
    }));
    expect(font).toEqual({
      family: '"Geist Variable", sans-serif',
      loaded: true,
      lineHeight: "24px",
    });
    expect(fontRequests).toEqual([
      expect.stringMatching(/^\/assets\/geist-latin-wght-normal-[\w-]+\.woff2$/),
    ]);
  });
});
