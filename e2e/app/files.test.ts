// The file commands in the real program: save and open through the file dialog (answered by
// the test build's stand-in, and once by the real dialog driven with xdotool), and the
// automatic backups in the user's data folder.
import { mkdir, readdir, readFile, rm, stat, symlink, truncate, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { desktopForFile, waitFor, windowByRole, type RunningApp } from "./harness";
import { gdbusCall, menuEntries, startFakeWatcher } from "./tray-fixtures/tray-desktop";

const { desktop, launch } = desktopForFile();

/** Starts the test build with the dialogs answered as `dialogs` says (a path or "cancel"). */
async function launchWith(dialogs: { save?: string; open?: string } = {}): Promise<RunningApp> {
  const env = desktop.env;
  delete env.NORVA_TEST_SAVE_PATH;
  delete env.NORVA_TEST_OPEN_PATH;
  if (dialogs.save) env.NORVA_TEST_SAVE_PATH = dialogs.save;
  if (dialogs.open) env.NORVA_TEST_OPEN_PATH = dialogs.open;
  try {
    const app = await launch({ automation: true });
    await waitFor("the page's bridge", () =>
      app.driver!.execute<boolean>("return !!window.webkit?.messageHandlers?.norva;"),
    );
    return app;
  } finally {
    delete env.NORVA_TEST_SAVE_PATH;
    delete env.NORVA_TEST_OPEN_PATH;
  }
}

type Answer = { ok: true; value: Record<string, unknown> } | { ok: false; value: string };

/** Sends a command through the real bridge, as the page does; resolves with its answer. */
function invoke(app: RunningApp, command: string, args: Record<string, unknown> = {}) {
  return app.driver!.executeAsync<Answer>(
    `const done = arguments[arguments.length - 1];
     window.webkit.messageHandlers.norva.postMessage({ command: arguments[0], args: arguments[1] })
       .then((value) => done({ ok: true, value }), (e) => done({ ok: false, value: String(e) }));`,
    [command, args],
  );
}

const refusal = (message: string) => ({
  ok: false,
  value: expect.stringContaining(message) as unknown,
});

const saveArgs = {
  suggestedName: "norva-tasks-2026-12-14.json",
  filterName: "Norva tasks (JSON)",
  mime: "application/json",
  content: '{"format":"norva-tasks","version":1,"tasks":[]}',
};

/** Every file under `dir`, as paths relative to it. */
async function filesUnder(dir: string): Promise<string[]> {
  const entries = await readdir(dir, { recursive: true, withFileTypes: true });
  return entries
    .filter((e) => e.isFile())
    .map((e) => join(e.parentPath, e.name).slice(dir.length + 1))
    .sort();
}

const mode = async (path: string) => ((await stat(path)).mode & 0o777).toString(8);

describe("save_file and open_file", () => {
  it("saves only to the picked path, replacing the file whole", async () => {
    const exports = join(desktop.home, "Exports");
    await mkdir(exports, { recursive: true });
    const picked = join(exports, "tasks.json");
    await writeFile(picked, "an older export ".repeat(10_000));
    const before = await stat(picked);
    const app = await launchWith({ save: picked });

    const answer = await invoke(app, "save_file", {
      ...saveArgs,
      // Neither the suggested name nor an extra argument can send the text elsewhere.
      suggestedName: "../../.bashrc",
      path: join(desktop.home, "steered.json"),
    });
    expect(answer).toEqual({ ok: true, value: { saved: picked } });
    expect(await readFile(picked, "utf8")).toBe(saveArgs.content);
    // A new file was renamed over the old one, and no temporary file is left beside it.
    expect((await stat(picked)).ino).not.toBe(before.ino);
    expect(await readdir(exports)).toEqual(["tasks.json"]);
    const homeFiles = await filesUnder(desktop.home);
    expect(homeFiles.filter((f) => /steered|bashrc/.test(f))).toEqual([]);

    // A folder that cannot be written: the page gets a message naming the file.
    const app2Path = join(desktop.home, "no-such-folder", "tasks.json");
    await app.stop();
    const app2 = await launchWith({ save: app2Path });
    expect(await invoke(app2, "save_file", saveArgs)).toEqual(
      refusal("Couldn't save tasks.json: "),
    );
  });

  it("opens text, refusing files over 50 MB and text that is not UTF-8", async () => {
    const picked = join(desktop.home, "import.json");
    const app = await launchWith({ open: picked });
    const args = { filterName: "Norva tasks", patterns: ["*.json"] };

    const text = '[{"id":"1","name":"Caf\u00e9 \u{1F331} <script>alert(1)</script>"}]';
    await writeFile(picked, text);
    expect(await invoke(app, "open_file", args)).toEqual({
      ok: true,
      value: { name: "import.json", content: text },
    });

    await writeFile(picked, Buffer.from("Caf\xe9", "latin1"));
    expect(await invoke(app, "open_file", args)).toEqual(
      refusal("This file is not text Norva can read."),
    );
    await writeFile(picked, "");
    await truncate(picked, 50_000_001);
    expect(await invoke(app, "open_file", args)).toEqual(
      refusal("This file is larger than 50 MB and can't be imported."),
    );
  });

  it("answers cancelled when the user cancels either dialog", async () => {
    const app = await launchWith({ save: "cancel", open: "cancel" });
    expect(await invoke(app, "save_file", saveArgs)).toEqual({
      ok: true,
      value: { cancelled: true },
    });
    expect(await invoke(app, "open_file", { filterName: "JSON", patterns: ["*.json"] })).toEqual({
      ok: true,
      value: { cancelled: true },
    });
  });

  it("saves through the real file dialog, typed into with xdotool", async () => {
    const app = await launchWith();
    const target = join(desktop.home, "typed-export.json");
    const answer = invoke(app, "save_file", saveArgs);
    const dialog = await waitFor("the save dialog", async () => {
      const found = await desktop
        .x("xdotool", ["search", "--onlyvisible", "--name", "^Save Norva tasks \\(JSON\\)$"])
        .catch(() => "");
      return found.trim().split(/\s+/)[0] || false;
    });
    await desktop.screenshot("save-dialog");
    // The name field holds the suggested name; ctrl+a selects all of it for typing over.
    await desktop.x("xdotool", ["windowactivate", "--sync", dialog]);
    await desktop.x("xdotool", ["key", "--clearmodifiers", "ctrl+a"]);
    await desktop.x("xdotool", ["type", "--delay", "20", target]);
    await desktop.x("xdotool", ["key", "Return"]);
    expect(await answer).toEqual({ ok: true, value: { saved: target } });
    expect(await readFile(target, "utf8")).toBe(saveArgs.content);
  });
});

describe("automatic backups", () => {
  const folder = () => join(desktop.env.XDG_DATA_HOME!, "norva", "backups");

  it("writes user-only backups, lists them newest first, reads them back and prunes", async () => {
    const app = await launchWith();
    // The main window's page keeps the day's backup once it has loaded the list (unless this
    // desktop's page already did today); it is cleared away so the test starts from none.
    // The page marks the day once the host has written that backup.
    await waitFor("the day's backup", () =>
      app.driver!.execute<boolean>(`return localStorage.getItem("norva-last-backup") !== null;`),
    );
    await rm(folder(), { recursive: true, force: true });
    expect(await invoke(app, "list_backups")).toEqual({ ok: true, value: { backups: [] } });

    const exportText = (n: number) =>
      JSON.stringify({
        format: "norva-tasks",
        version: 1,
        exportedAt: "2026-12-14T09:00:00.000+05:30",
        tasks: Array.from({ length: n }, (_, i) => ({ id: String(i) })),
      });
    // Over a year of days, written in order as the page would.
    const dates = [
      "2025-11-30",
      "2025-12-15",
      "2025-12-31",
      "2026-06-10",
      "2026-11-20",
      "2026-11-29",
      "2026-11-30",
      "2026-12-01",
      "2026-12-14",
    ];
    for (const [i, date] of dates.entries()) {
      expect(await invoke(app, "write_backup", { date, content: exportText(i) })).toEqual({
        ok: true,
        value: { saved: `tasks-${date}.json` },
      });
    }
    expect(await mode(folder())).toBe("700");
    expect(await mode(join(folder(), "tasks-2026-12-14.json"))).toBe("600");

    // On 2026-12-14: two weeks back to 12-01, and the newest of each month from 2025-12.
    const listed = await invoke(app, "list_backups");
    expect(listed.ok).toBe(true);
    const backups = (listed.value as { backups: Record<string, unknown>[] }).backups;
    expect(backups.map((b) => b.date)).toEqual([
      "2026-12-14",
      "2026-12-01",
      "2026-11-30",
      "2026-06-10",
      "2025-12-31",
    ]);
    expect(backups[0]).toEqual({
      name: "tasks-2026-12-14.json",
      date: "2026-12-14",
      taskCount: 8,
      bytes: exportText(8).length,
    });
    expect(await readdir(folder())).toHaveLength(5);

    expect(await invoke(app, "read_backup", { name: "tasks-2026-06-10.json" })).toEqual({
      ok: true,
      value: { content: exportText(3) },
    });
  });

  it("refuses what is not a backup: bad dates, text that is not JSON, paths as names", async () => {
    const app = await launchWith();
    await writeFile(join(desktop.home, "secret.json"), '["secret"]');
    await mkdir(folder(), { recursive: true });
    await symlink(join(desktop.home, "secret.json"), join(folder(), "tasks-2020-01-01.json"));
    for (const args of [
      { date: "2026-02-30", content: "[]" },
      { date: "../../x", content: "[]" },
      { date: "2026-12-14", content: "[{" },
    ]) {
      expect(await invoke(app, "write_backup", args)).toEqual(refusal("invalid args"));
    }
    for (const name of [
      "../x",
      "../../secret.json",
      join(desktop.home, "secret.json"),
      "/etc/passwd",
      "tasks-2020-01-01.json", // a link out of the folder
      "tasks-2019-01-01.json", // no such backup
    ]) {
      const answer = await invoke(app, "read_backup", { name });
      expect(answer.ok, name).toBe(false);
      const shown = typeof answer.value === "string" ? answer.value : JSON.stringify(answer.value);
      expect(shown).not.toContain('["secret"]');
    }
  });
});

describe("the tray menu", () => {
  it("Export… and Import… bring main forward at the settings' data section", async () => {
    const watcher = await startFakeWatcher(desktop);
    try {
      const app = await launchWith();
      const item = `org.kde.StatusNotifierItem-${app.pid}-1`;
      await waitFor("the item to register", () => watcher.registrations().includes(item));
      await app.driver!.execute(
        `window.__settings = [];
         window.addEventListener("norva:open-settings", (e) => window.__settings.push(e.detail));`,
      );
      const { entries } = await menuEntries(desktop, item);
      expect(entries.map((e) => e.label)).toEqual([
        "Open Norva",
        "Export…",
        "Import…",
        "Start at login",
        "Quit",
      ]);
      for (const label of ["Export…", "Import…"]) {
        const entry = entries.find((e) => e.label === label)!;
        await gdbusCall(
          desktop,
          item,
          "/MenuBar",
          "com.canonical.dbusmenu.Event",
          entry.id,
          "clicked",
          '<"">',
          "0",
        );
      }
      expect((await windowByRole(desktop, app.pid, "main"))?.mapped).toBe(true);
      expect(
        await waitFor("both events", async () => {
          const got = await app.driver!.execute<unknown[]>("return window.__settings;");
          return got.length === 2 && got;
        }),
      ).toEqual([
        { section: "data", action: "export" },
        { section: "data", action: "import" },
      ]);
    } finally {
      await watcher.stop();
    }
  });
});
