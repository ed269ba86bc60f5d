// The bridge's two injected scripts, as the host injects them (names substituted the same way),
// run in Chromium over a stand-in for the native handler: the page's calls reach it through the
// relay and its answers and refusals come back; the page cannot replace the bridge.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startSession, type Session } from "./harness";

const SCRIPTS = join(import.meta.dirname, "../../host/src/shell/common/scripts");

/** A script with its names put in as the host puts them: JSON string literals. */
function injected(file: string, bridge: string): string {
  return readFileSync(join(SCRIPTS, file), "utf8")
    .replaceAll('"@BRIDGE_NAME@"', JSON.stringify(bridge))
    .replaceAll('"@REQUEST_EVENT@"', JSON.stringify(`${bridge}-bridge-request`))
    .replaceAll('"@REPLY_EVENT@"', JSON.stringify(`${bridge}-bridge-reply`));
}

let session: Session | undefined;
afterEach(async () => {
  await session?.close();
  session = undefined;
});

/** A blank page with the native handler's stand-in, then the relay, then the page's script. */
async function bridgedPage(): Promise<Page> {
  session = await startSession();
  const page = await session.context.newPage();
  await page.goto("about:blank");
  await page.evaluate(() => {
    const w = window as unknown as { webkit: unknown; __received: unknown[] };
    w.__received = [];
    w.webkit = {
      messageHandlers: {
        norva: {
          postMessage(message: { command: string }) {
            w.__received.push(message);
            if (message.command === "refuse") return Promise.reject(new Error("refused here"));
            if (message.command === "nothing") return Promise.resolve(undefined);
            return Promise.resolve({ echo: message });
          },
        },
      },
    };
  });
  await page.evaluate(injected("bridge-relay.js", "norva"));
  await page.evaluate(injected("bridge-page.js", "norva"));
  return page;
}

const call = (page: Page, message: unknown) =>
  page.evaluate(
    (m) =>
      (
        window as unknown as {
          webkit: { messageHandlers: { norva: { postMessage: (m: unknown) => Promise<unknown> } } };
        }
      ).webkit.messageHandlers.norva.postMessage(m),
    message,
  );

describe("the injected bridge", () => {
  it("carries calls to the handler and its answers back, in order", async () => {
    const page = await bridgedPage();
    const answers = await Promise.all([
      call(page, { command: "one", args: { n: 1 } }),
      call(page, { command: "two" }),
      call(page, { command: "nothing" }),
    ]);
    expect(answers).toEqual([
      { echo: { command: "one", args: { n: 1 } } },
      { echo: { command: "two" } },
      null,
    ]);
    await expect(call(page, { command: "refuse" })).rejects.toThrow("refused here");
  });

  it("ignores malformed requests and keeps the page from replacing the bridge", async () => {
    const page = await bridgedPage();
    const afterNoise = await page.evaluate(async () => {
      for (const detail of [42, "not json", "null", '{"id":"x"}', '{"message":{}}']) {
        window.dispatchEvent(new CustomEvent("norva-bridge-request", { detail }));
      }
      const w = window as unknown as { webkit: unknown; __received: unknown[] };
      try {
        w.webkit = { messageHandlers: {} };
      } catch {
        // Strict code throws on the frozen property; either way it stays.
      }
      await new Promise((resolve) => setTimeout(resolve, 0));
      return w.__received.length;
    });
    expect(afterNoise).toBe(0);
    expect(await call(page, { command: "still" })).toEqual({ echo: { command: "still" } });
  });
});
