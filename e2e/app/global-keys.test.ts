// Keys for the whole desktop on the real program under Xvfb: turned on in Settings, a press
// toggles the timer as `norva toggle` does (storage and the tray follow), and a key another X
// client holds is reported in Settings.
import { execFile, spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  bothPagesRendered,
  clickButton,
  desktopForFile,
  NORVA,
  waitFor,
  type RunningApp,
} from "./harness";
import { gdbusCall, startFakeWatcher } from "./tray-fixtures/tray-desktop";

const { desktop, launch } = desktopForFile();

/** Runs `norva ...words` on the test's desktop and bus; its exit status. */
function norva(...words: string[]): Promise<number> {
  return new Promise((resolve) => {
    execFile(NORVA, words, { env: desktop.env, timeout: 90_000 }, (error) => {
      resolve(error === null ? 0 : typeof error.code === "number" ? error.code : -1);
    });
  });
}

/** Turns on the switch of a key in the main window's open Settings. */
function turnOn(app: RunningApp, id: "toggle" | "popup"): Promise<boolean> {
  return waitFor(`the ${id} key's switch`, () =>
    app.driver!.execute<boolean>(
      `const control = document.querySelector(arguments[0]);
       if (!control) return false;
       if (control.getAttribute("aria-checked") !== "true") control.click();
       return true;`,
      [`[data-slot=global-key-${id}] [role=switch]`],
    ),
  );
}

/** The grab state Settings shows for a key ("grabbed", "taken", ...), and its note. */
function keyRow(app: RunningApp, id: "toggle" | "popup") {
  return app.driver!.execute<{ grab: string | null; note: string | null }>(
    `const row = document.querySelector(arguments[0]);
     return { grab: row?.dataset.grab ?? null,
              note: row?.querySelector("[data-slot=global-key-note]")?.textContent ?? null };`,
    [`[data-slot=global-key-${id}]`],
  );
}

const running = (app: RunningApp) =>
  app.driver!.execute<boolean>(
    `return JSON.parse(localStorage.getItem("norva-tasks") ?? "[]")
       .some((t) => t.name === "Keyed" && t.isRunning);`,
  );

describe("global keys", () => {
  let watcher: Awaited<ReturnType<typeof startFakeWatcher>>;
  beforeAll(async () => {
    watcher = await startFakeWatcher(desktop);
  });
  afterAll(async () => {
    await watcher.stop();
  });

  async function trayLabel(app: RunningApp): Promise<string> {
    const answer = await gdbusCall(
      desktop,
      `org.kde.StatusNotifierItem-${app.pid}-1`,
      "/StatusNotifierItem",
      "org.freedesktop.DBus.Properties.Get",
      "org.kde.StatusNotifierItem",
      "XAyatanaLabel",
    );
    return /^\(<'(.*)'>,\)$/s.exec(answer.trim())?.[1] ?? answer;
  }

  it("the toggle key turned on in Settings starts and pauses the timer; a held key is reported", async () => {
    const app = await launch({ automation: true });
    await bothPagesRendered(app);
    // An empty list: toggle starts the task that ran last, which must be this test's.
    await clickButton(app, "Clear all data");
    await clickButton(app, "Yes, Clear All");
    await waitFor("the list cleared", () =>
      app.driver!.execute<boolean>(`return localStorage.getItem("norva-tasks") === "[]";`),
    );
    await waitFor("the instance on the bus", async () => (await norva("status")) === 0);
    // A timer runs while the key is set up, so the task has run today for toggle to start again.
    expect(await norva("add", "Keyed")).toBe(0);
    expect(await norva("start", "Keyed")).toBe(0);

    // Off by default: nothing is taken until the user turns a key on.
    await clickButton(app, "Settings");
    await waitFor(
      "Settings to hear from the host",
      async () => (await keyRow(app, "toggle")).grab === "off",
    );
    await turnOn(app, "toggle");
    await waitFor(
      "the toggle key grabbed",
      async () => (await keyRow(app, "toggle")).grab === "grabbed",
    );
    const stored = await app.driver!.execute<{ toggle: { on: boolean; accelerator: string } }>(
      `return JSON.parse(localStorage.getItem("norva-settings")).globalKeys;`,
    );
    expect(stored.toggle).toEqual({ on: true, accelerator: "<Super><Alt>t" });

    const press = () => desktop.x("xdotool", ["key", "super+alt+t"]);
    const timer = async (on: boolean) => {
      await waitFor(
        `the timer ${on ? "running" : "paused"}`,
        async () => (await running(app)) === on,
      );
      await waitFor(
        "the tray's label",
        async () => (await trayLabel(app)).includes("Keyed") === on,
      );
    };
    try {
      await timer(true);
      await press();
      await timer(false);
      await press();
      await timer(true);
      await press();
      await timer(false);
    } catch (error) {
      throw new Error(`${String(error)}\nNorva said:\n${app.output()}`, { cause: error });
    }

    // Another program holds Alt+Super+P before Norva asks for it.
    const holder = spawn("python3", [join(import.meta.dirname, "key-fixtures/hold_key.py"), "p"], {
      env: desktop.env,
      stdio: ["pipe", "pipe", "inherit"],
    });
    try {
      await new Promise<void>((resolve, reject) => {
        createInterface({ input: holder.stdout }).once("line", (line) =>
          line === "held" ? resolve() : reject(new Error(line)),
        );
        holder.once("exit", (code) => reject(new Error(`the key holder ended (${code})`)));
      });
      await turnOn(app, "popup");
      await waitFor(
        "the popup key reported taken",
        async () => (await keyRow(app, "popup")).grab === "taken",
      );
      expect((await keyRow(app, "popup")).note).toBe("That key is taken by another program.");
      // The toggle key still works beside it.
      expect((await keyRow(app, "toggle")).grab).toBe("grabbed");
    } finally {
      holder.stdin.end();
      holder.kill();
    }
  });
});
