// Shared Playwright helpers: Debian's Chromium, a fresh profile per context.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { inject } from "vitest";

export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

const DEFAULT_VIEWPORT = { width: 800, height: 600 };

export interface Session {
  context: BrowserContext;
  baseUrl: string;
  /** Opens a page and waits until the app has drawn into it. */
  open(path?: string): Promise<Page>;
  close(): Promise<void>;
}

export interface SessionOptions {
  colorScheme?: "light" | "dark";
  viewport?: { width: number; height: number };
  /** Runs in every page before its own scripts (e.g. to seed localStorage). */
  initScript?: string;
}

/**
 * Waits until the page has drawn, and so has loaded (and, on a first start, written) its list.
 * The load event comes before the window's view module has loaded and React's first render, and
 * a late first write would overwrite a seed.
 */
export async function drawn(page: Page): Promise<void> {
  await page.waitForFunction(() => (document.getElementById("root")?.childElementCount ?? 0) > 0);
}

/**
 * Resolves once the page has handled its queued events and drawn twice since the call, so a
 * check that something did not happen does not rest on a guessed wait. Media query changes and
 * storage events are delivered before the next frame; React commits before the frame after.
 */
export async function settled(page: Page): Promise<void> {
  await page.evaluate(
    () =>
      new Promise<void>((resolve) =>
        requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0))),
      ),
  );
}

/** A command the page sent to the host. */
export interface HostMessage {
  command: string;
  args: Record<string, unknown>;
}

/**
 * An init script standing in for the native host's message handler: it records every message
 * the page posts and answers null (an empty archive for read_archive, as a first run's host
 * has), or refuses every call when `failing`.
 */
export const recordingHost = (failing = false) => `
  window.__messages = [];
  window.webkit = { messageHandlers: { norva: { postMessage(message) {
    window.__messages.push(JSON.parse(JSON.stringify(message)));
    ${failing ? 'throw new Error("host refused");' : 'return message.command === "read_archive" ? { content: null } : null;'}
  } } } };
`;

/** The messages a page under recordingHost() has sent, oldest first. */
export const hostMessages = (page: Page) =>
  page.evaluate(() => (window as unknown as { __messages: HostMessage[] }).__messages);

export async function startSession(options: SessionOptions = {}): Promise<Session> {
  const profile = mkdtempSync(join(tmpdir(), "norva-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    args: CHROMIUM_ARGS,
    headless: true,
    colorScheme: options.colorScheme ?? "light",
    viewport: options.viewport ?? DEFAULT_VIEWPORT,
    locale: "en-IN",
  });
  if (options.initScript) await context.addInitScript(options.initScript);
  const baseUrl = inject("baseUrl");
  const { width, height } = options.viewport ?? DEFAULT_VIEWPORT;
  // Pages are opened from the profile's first, blank page, each in a window of its own as the
  // app's two windows are. Chromium draws only the front tab of a window: a page in a tab behind
  // another got about one frame a second while it animated, so its dialogs took seconds to open
  // and close and clicks on them timed out. The windows keep their opener, so all pages of the
  // app share one renderer process and one event loop, as the app's related web views share one
  // web process: a page's read, change and write of the list never interleaves with another's.
  const launcher = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    baseUrl,
    async open(path = "/") {
      const [page] = await Promise.all([
        context.waitForEvent("page"),
        launcher.evaluate(([url, features]) => void window.open(url, "_blank", features), [
          baseUrl + path,
          `popup,width=${width},height=${height}`,
        ] as const),
      ]);
      await page.waitForLoadState("load");
      await drawn(page);
      return page;
    },
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
