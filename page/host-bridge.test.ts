import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke } from "./host-bridge";

function installHost(postMessage: (message: unknown) => unknown) {
  const spy = vi.fn(postMessage);
  window.webkit = { messageHandlers: { norva: { postMessage: spy } } };
  return spy;
}

afterEach(() => {
  delete window.webkit;
});

describe("invoke", () => {
  it("rejects when no host is present", async () => {
    await expect(invoke("quit_app")).rejects.toThrow("No native host");
    window.webkit = { messageHandlers: {} };
    await expect(invoke("quit_app")).rejects.toThrow("No native host");
  });

  it("posts the command with its named arguments and resolves with the host's answer", async () => {
    const post = installHost(() => Promise.resolve(null));
    await expect(invoke("update_menu_bar_title", { title: "● A · 00:00:01" })).resolves.toBeNull();
    await expect(invoke("open_main_window")).resolves.toBeNull();
    expect(post.mock.calls).toEqual([
      [{ command: "update_menu_bar_title", args: { title: "● A · 00:00:01" } }],
      [{ command: "open_main_window", args: {} }],
    ]);
  });

  it.each([
    ["rejects", () => Promise.reject(new Error("unknown command"))],
    [
      "throws",
      () => {
        throw new Error("unknown command");
      },
    ],
  ])("turns a host that %s into a rejected promise", async (_label, postMessage) => {
    installHost(postMessage);
    let result: Promise<unknown> | undefined;
    expect(() => {
      result = invoke("bogus");
    }).not.toThrow();
    await expect(result).rejects.toThrow("unknown command");
  });
});
