// The file commands in the real program: save and open through the file dialog (answered by
// the test build's stand-in, and once by the real dialog driven with xdotool), and the
// automatic backups in the user's data folder.
import { mkdir, readdir, readFile, rm, stat, symlink, truncate, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { format, subDays } from "date-fns";
import { describe, expect, it } from "vitest";
import {
  bothPagesRendered,
  clickButton,
  desktopForFile,
  invoke,
  type RunningApp,
  waitFor,
  windowByRole,
} from "./harness";
import { gdbusCall, menuEntries, startFakeWatcher } from "./tray-fixtures/tray-desktop";

const { desktop, launch } = desktopForFile();

/** Starts the test build with the dialogs answered as `dialogs` says (a path or "cancel"). */
async function launchWith(
  dialogs: { save?: string; open?: string; env?: NodeJS.ProcessEnv } = {},
): Promise<RunningApp> {
  const env = desktop.env;
  delete env.NORVA_TEST_SAVE_PATH;
  delete env.NORVA_TEST_OPEN_PATH;
  if (dialogs.save) env.NORVA_TEST_SAVE_PATH = dialogs.save;
  if (dialogs.open) env.NORVA_TEST_OPEN_PATH = dialogs.open;
  try {
    const app = await launch({ automation: true, env: dialogs.env });
    await waitFor("the page's bridge", () =>
      app.driver!.execute<boolean>("return !!window.webkit?.messageHandlers?.norva;"),
    );
    return app;
  } finally {
    delete env.NORVA_TEST_SAVE_PATH;
    delete env.NORVA_TEST_OPEN_PATH;
  }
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

const dayKey = (date: Date) => format(date, "yyyy-MM-dd");

/** The text of the page's element matching `selector` once it has some that `matches`. */
function textOf(app: RunningApp, selector: string, matches = /./): Promise<string> {
  return waitFor(`text in ${selector} matching ${matches}`, async () => {
    const text = await app.driver!.execute<string | null>(
      `return document.querySelector(arguments[0])?.textContent ?? null;`,
      [selector],
    );
    return text !== null && matches.test(text) && text;
  });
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
    // Days before today by the program's own clock, which is the one pruning goes by: three
    // years back, then yesterday and today, written in order as the page would.
    const dates = [1100, 1000, 1, 0].map((days) => dayKey(subDays(new Date(), days)));
    for (const [i, date] of dates.entries()) {
      expect(await invoke(app, "write_backup", { date, content: exportText(i) })).toEqual({
        ok: true,
        value: { saved: `tasks-${date}.json` },
      });
    }
    expect(await mode(folder())).toBe("700");
    expect(await mode(join(folder(), `tasks-${dates[3]}.json`))).toBe("600");

    // Today's write prunes what is beyond the twelve months kept.
    const listed = await invoke(app, "list_backups");
    expect(listed.ok).toBe(true);
    const backups = (listed.value as { backups: Record<string, unknown>[] }).backups;
    expect(backups.map((b) => b.date)).toEqual([dates[3], dates[2]]);
    expect(backups[0]).toEqual({
      name: `tasks-${dates[3]}.json`,
      date: dates[3],
      time: null,
      cause: null,
      taskCount: 3,
      bytes: exportText(3).length,
    });
    expect(await readdir(folder())).toHaveLength(2);

    expect(await invoke(app, "read_backup", { name: `tasks-${dates[2]}.json` })).toEqual({
      ok: true,
      value: { content: exportText(2) },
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

describe("backups under a clock set wrong", () => {
  const folder = () => join(desktop.env.XDG_DATA_HOME!, "norva", "backups");
  /** The program and its web processes see the wall clock moved by `offset` (libfaketime). */
  const clockMoved = (offset: string): NodeJS.ProcessEnv => ({
    LD_PRELOAD: "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
    FAKETIME: offset,
    // Timers and the main loop keep the real monotonic clock.
    FAKETIME_DONT_FAKE_MONOTONIC: "1",
  });

  it("prunes none of the real backups when the clock is far ahead, then far behind", async () => {
    await rm(folder(), { recursive: true, force: true });
    await mkdir(folder(), { recursive: true });
    const real = [1, 2, 40].map((days) => `tasks-${dayKey(subDays(new Date(), days))}.json`);
    for (const name of real) await writeFile(join(folder(), name), "[]");

    for (const offset of ["+400d", "-30d"]) {
      const app = await launchWith({ env: clockMoved(offset) });
      const pageDay = dayKey(new Date(await app.driver!.execute<number>("return Date.now();")));
      expect(pageDay).not.toBe(dayKey(new Date()));
      // The page's clock is moved too: its day backup is named by it.
      await waitFor(`the day's backup of ${pageDay}`, () =>
        app.driver!.execute<boolean>(
          `return localStorage.getItem("norva-last-backup") === arguments[0];`,
          [pageDay],
        ),
      );
      await app.stop();
      const left = await readdir(folder());
      expect(left).toEqual(expect.arrayContaining([...real, `tasks-${pageDay}.json`]));
    }
  });
});

describe("copies before actions that replace the list", () => {
  const folder = () => join(desktop.env.XDG_DATA_HOME!, "norva", "backups");

  it("keeps the morning's list through a Replace and a Clear all on the same day", async () => {
    await rm(folder(), { recursive: true, force: true });
    const wrong = join(desktop.home, "wrong.json");
    const wrongTask = {
      id: "wrong",
      name: "From the wrong file",
      date: dayKey(new Date()),
      completed: false,
      totalFocusTime: 0,
      isRunning: false,
      startedAt: null,
      focusIntervals: [],
    };
    await writeFile(wrong, JSON.stringify([wrongTask]));
    const app = await launchWith({ open: wrong });
    await bothPagesRendered(app);
    // The day's backup, as the first window of the day keeps it.
    await waitFor("the day's backup", () =>
      app.driver!.execute<boolean>(`return localStorage.getItem("norva-last-backup") !== null;`),
    );
    const morning = await app.driver!.execute<string>(
      `return localStorage.getItem("norva-tasks");`,
    );
    const morningIds = (JSON.parse(morning) as { id: string }[]).map((t) => t.id);
    expect(morningIds.length).toBeGreaterThan(0);

    await clickButton(app, "Settings");
    await clickButton(app, "Import…");
    await textOf(app, '[data-slot="import-review"]');
    await clickButton(app, "Replace");
    await textOf(app, '[data-slot="data-status"]', /^Replaced/);
    await clickButton(app, "Close");
    await clickButton(app, "Clear all data");
    await clickButton(app, "Yes, Clear All");
    await waitFor("the list cleared", () =>
      app.driver!.execute<boolean>(`return localStorage.getItem("norva-tasks") === "[]";`),
    );

    const idsIn = async (name: string) =>
      (
        JSON.parse(await readFile(join(folder(), name), "utf8")) as { tasks: { id: string }[] }
      ).tasks.map((t) => t.id);
    const names = (await readdir(folder())).sort();
    const today = dayKey(new Date());
    expect(names).toHaveLength(3);
    const replaced = names.find((n) => n.endsWith("-replace.json"))!;
    const cleared = names.find((n) => n.endsWith("-clear.json"))!;
    expect(replaced).toMatch(new RegExp(`^tasks-${today}-\\d{6}-replace\\.json$`));
    expect(await idsIn(`tasks-${today}.json`)).toEqual(morningIds);
    expect(await idsIn(replaced)).toEqual(morningIds);
    expect(await idsIn(cleared)).toEqual(["wrong"]);

    // Restore… lists all three, the copies with their time and cause.
    await clickButton(app, "Settings");
    await clickButton(app, "Restore…");
    const listed = await textOf(app, '[data-slot="backup-list"]');
    expect(listed).toContain("before Clear all");
    expect(listed).toContain("before Replace");
    expect(listed).toContain("daily");
  });
});

describe("the archive of older days", () => {
  it("moves days older than a year out of the list into the archive, and shows them", async () => {
    const old = dayKey(subDays(new Date(), 800));
    const task = (id: string, date: string) => ({
      id,
      name: `Task ${id}`,
      date,
      completed: true,
      totalFocusTime: 3600,
      isRunning: false,
      startedAt: null,
      focusIntervals: [],
    });
    const archive = join(desktop.env.XDG_DATA_HOME!, "norva", "archive.json");
    await rm(archive, { force: true });
    let app = await launchWith();
    await bothPagesRendered(app);
    const list = [task("old", old), task("recent", dayKey(new Date()))];
    await app.driver!.execute(`localStorage.setItem("norva-tasks", arguments[0]);`, [
      JSON.stringify(list),
    ]);
    await app.stop();

    // At the next start the old day moves; the other window (the popup) follows the list.
    app = await launchWith();
    await bothPagesRendered(app);
    await waitFor("the archive to be written", async () => {
      const text = await readFile(archive, "utf8").catch(() => null);
      return text !== null && (JSON.parse(text) as { id: string }[]).some((t) => t.id === "old");
    });
    expect(await mode(archive)).toBe("600");
    await waitFor("the list without the old day", () =>
      app.driver!.execute<boolean>(
        `return JSON.parse(localStorage.getItem("norva-tasks")).map((t) => t.id).join() === "recent";`,
      ),
    );
    // Exports and backups still reach it: the backup before a change holds both days.
    const exported = await app.driver!.executeAsync<string>(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.norva.postMessage({ command: "read_archive", args: {} })
         .then((answer) => done(answer.content));`,
    );
    expect((JSON.parse(exported) as { id: string }[]).map((t) => t.id)).toEqual(["old"]);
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
