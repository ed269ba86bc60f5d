import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { buildTasksExport } from "../../store/export-json";
import { TASKS_KEY, serializeTasks } from "../../store/persistence";
import type { FocusInterval, Task } from "../../store/task";
import { TasksProvider } from "../../store/tasks-store";
import { makeTask } from "../../store/test-tasks";
import { DataSection } from "./data-section";
import { forgetArchiveStore } from "../archive/archive-keeping";

// 15:00 on the day of the tests; the suite runs in America/New_York.
const NOW = new Date(2026, 11, 14, 15, 0).getTime();
const at = (hours: number, minutes = 0) => new Date(2026, 11, 14, hours, minutes).getTime();

const mine = makeTask({ id: "mine", name: "Mine", date: "2025-06-01" });
const theirs = makeTask({ id: "theirs", name: "Theirs", date: "2025-06-02" });
let calls: { command: string; args: Record<string, unknown> }[];
let fileText: string;
let backups: unknown[];
let archiveText: string | null;

/** Seeds the stored list, then draws the section in a store with a stand-in host. */
function renderSection(stored: readonly Task[] = [mine]) {
  localStorage.setItem(TASKS_KEY, serializeTasks(stored));
  const storedText = localStorage.getItem(TASKS_KEY);
  window.webkit = {
    messageHandlers: {
      norva: {
        postMessage: (message) => {
          calls.push(message);
          switch (message.command) {
            case "open_file":
              return Promise.resolve({ name: "tasks.json", content: fileText });
            case "write_backup":
              // The list as it stood must be kept before it changes.
              expect(localStorage.getItem(TASKS_KEY)).toBe(storedText);
              return Promise.resolve({ saved: "tasks-x.json" });
            case "list_backups":
              return Promise.resolve({ backups });
            case "read_backup":
              return Promise.resolve({ content: fileText });
            case "read_archive":
              return Promise.resolve({ content: archiveText });
            default:
              return Promise.resolve(null);
          }
        },
      },
    },
  };
  render(
    <TasksProvider>
      <DataSection />
    </TasksProvider>,
  );
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
  calls = [];
  backups = [];
  archiveText = null;
  forgetArchiveStore();
});
afterEach(() => {
  delete window.webkit;
  localStorage.clear();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const storedText = () => localStorage.getItem(TASKS_KEY);
const stored = () => JSON.parse(storedText() ?? "[]") as Task[];
const sent = (command: string) => calls.filter((call) => call.command === command);

async function importFile(text: string) {
  fileText = text;
  await userEvent.click(screen.getByRole("button", { name: "Import…" }));
}

describe("DataSection import", () => {
  it.each([
    ["Merge", ["mine", "theirs"]],
    ["Replace", ["theirs"]],
  ])("shows what a file holds and %s keeps a backup, then changes the list", async (how, ids) => {
    renderSection();
    await importFile(serializeTasks([theirs]));
    expect(await screen.findByText("Found in tasks.json: 1 task over 1 day.")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: how }));
    expect((await screen.findByRole("status")).textContent).toMatch(/^(Merged|Replaced)/);
    expect(stored().map((task) => task.id)).toEqual(ids);
    const backup = sent("write_backup");
    expect(backup).toHaveLength(1);
    // A copy of its own, named for the action, never the day's daily backup.
    expect(backup[0]?.args.cause).toBe(how.toLowerCase());
    expect(JSON.parse(backup[0]?.args.content as string)).toMatchObject({
      tasks: [{ id: "mine" }],
    });
  });

  it("keeps the archived days in the backup it takes before a change", async () => {
    const archived = makeTask({ id: "archived", name: "Long ago", date: "2024-02-01" });
    archiveText = serializeTasks([archived]);
    renderSection();
    await importFile(serializeTasks([theirs]));
    await userEvent.click(await screen.findByRole("button", { name: "Replace" }));
    await screen.findByRole("status");
    const backup = JSON.parse(sent("write_backup")[0]?.args.content as string) as { tasks: Task[] };
    expect(backup.tasks.map((task) => task.id)).toEqual(["archived", "mine"]);
  });

  it("shows the reason for a file it cannot read and changes nothing", async () => {
    renderSection();
    await importFile("not json");
    expect((await screen.findByRole("alert")).textContent).toBe(
      "This file is not a Norva tasks export: its text is not JSON.",
    );
    expect(stored().map((task) => task.id)).toEqual(["mine"]);
  });

  it("says what it repaired or left out before anything changes, and merges the repaired tasks", async () => {
    renderSection();
    const hostile = [
      { ...theirs, id: "long", name: `  ${"n".repeat(10_000_000)}` },
      {
        ...theirs,
        id: "old",
        name: "Old",
        totalFocusTime: -7200,
        focusIntervals: [{ start: new Date(1969, 6, 20).getTime(), end: 0 }],
      },
      { ...theirs, id: "nan", name: "NaN", isRunning: true, startedAt: "NaN" },
      { ...theirs, id: "nodate", name: "No date", date: "2026-02-30" },
    ];
    await importFile(
      `{"format":"norva-tasks","version":1,"exportedAt":"2026-12-14T09:00:00-05:00","tasks":${JSON.stringify(hostile)}}`,
    );
    const review = await screen.findByText(/^Found in tasks\.json/);
    expect(review.textContent).toBe("Found in tasks.json: 3 tasks over 1 day.");
    const changes = screen.getByRole("list", { name: "Changes on import" });
    expect(
      within(changes)
        .getAllByRole("listitem")
        .map((item) => item.textContent),
    ).toEqual([
      "1 task with no valid date was left out.",
      "1 name was shortened to 500 characters.",
      "1 timer run dated before 2000 or in the future was left out.",
      "1 task's total time was counted again from its timer runs.",
      "1 running timer with no valid start time was stopped.",
    ]);
    // Nothing has changed yet, and no backup was asked for.
    expect(stored()).toEqual([mine]);
    expect(sent("write_backup")).toEqual([]);

    await userEvent.click(screen.getByRole("button", { name: "Merge" }));
    await screen.findByRole("status");
    const [, long, old, nan] = stored();
    expect(long?.name).toBe("n".repeat(500));
    expect(old).toMatchObject({ totalFocusTime: 0, focusIntervals: [] });
    expect(nan).toMatchObject({ isRunning: false, startedAt: null, totalFocusTime: 0 });
    expect(stored()).toHaveLength(4);
  });

  it.each(["Merge", "Replace"])(
    "%s ends a timer running in a backup at the time the backup was written",
    async (how) => {
      renderSection();
      // Written at 00:30 with a timer running since midnight; restored at 15:00.
      const running = makeTask({
        id: "run",
        name: "Night work",
        date: "2026-12-14",
        isRunning: true,
        startedAt: at(0),
      });
      backups = [{ name: "tasks-2026-12-14.json", date: "2026-12-14", taskCount: 1 }];
      fileText = buildTasksExport([running], at(0, 30));
      await userEvent.click(screen.getByRole("button", { name: "Restore…" }));
      await userEvent.click(
        await screen.findByRole("button", { name: "Restore the daily backup of 2026-12-14" }),
      );
      const changes = await screen.findByRole("list", { name: "Changes on import" });
      expect(changes.textContent).toBe(
        "The timer running in the file is stopped at 14 Dec 2026, 12:30 am, when the file was saved.",
      );
      await userEvent.click(screen.getByRole("button", { name: how }));
      await screen.findByRole("status");
      const restored = stored().find((task) => task.id === "run");
      expect(restored).toMatchObject({
        isRunning: false,
        startedAt: null,
        totalFocusTime: 30 * 60,
        focusIntervals: [{ start: at(0), end: at(0, 30) }],
      });
    },
  );
});

/** A task with `count` one-second runs: about 44 stored characters each. */
function taskWithRuns(id: string, count: number): Task {
  const focusIntervals: FocusInterval[] = [];
  for (let i = 0; i < count; i++) focusIntervals.push({ start: at(1) + i, end: at(1) + i + 1000 });
  return makeTask({ id, name: id, date: "2026-12-14", totalFocusTime: count, focusIntervals });
}

describe("DataSection import and the storage limit", () => {
  it("offers neither action for a file too big to store, and changes nothing", async () => {
    renderSection();
    await importFile(buildTasksExport([taskWithRuns("huge", 125_000)], at(9)));
    await screen.findByText(/^Found in tasks\.json/);
    expect(screen.getAllByRole("alert").map((alert) => alert.textContent)).toEqual([
      expect.stringMatching(/^Too big to merge: .* need 10\d% of Norva's storage\.$/),
      expect.stringMatching(/^Too big to replace: .* need 10\d% of Norva's storage\.$/),
    ]);
    expect(screen.queryByRole("button", { name: "Merge" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Replace" })).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(stored()).toEqual([mine]);
    expect(sent("write_backup")).toEqual([]);
  });

  it("offers Replace but not Merge when only the merged list would be too big", async () => {
    const big = taskWithRuns("big", 60_000);
    renderSection([big]);
    await importFile(buildTasksExport([taskWithRuns("other", 60_000)], at(9)));
    expect((await screen.findByRole("alert")).textContent).toMatch(/^Too big to merge/);
    expect(screen.queryByRole("button", { name: "Merge" })).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Replace" }));
    expect((await screen.findByRole("status")).textContent).toBe(
      "Replaced the list with 1 task over 1 day.",
    );
    expect(stored().map((task) => task.id)).toEqual(["other"]);
  });

  it("says the merge could not be saved when storage refuses it, never that it merged", async () => {
    renderSection();
    await importFile(serializeTasks([theirs]));
    await screen.findByText(/^Found in tasks\.json/);
    // Storage is full from here on: every write is refused, as an engine at its quota does.
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    await userEvent.click(screen.getByRole("button", { name: "Merge" }));
    expect((await screen.findByRole("alert")).textContent).toBe(
      "Norva couldn't save the merged list: the task list has reached the storage limit.",
    );
    expect(screen.queryByRole("status")).toBeNull();
    expect(stored()).toEqual([mine]);
  });
});

describe("DataSection restore", () => {
  const entry = (name: string, time: unknown, cause: unknown, taskCount: unknown = 12) => ({
    name,
    date: "2026-12-14",
    time,
    cause,
    taskCount,
    bytes: 900,
  });

  it("lists each backup with its time and cause, and restores the one chosen", async () => {
    renderSection();
    backups = [
      entry("tasks-2026-12-14-110509-clear.json", "11:05:09", "clear"),
      entry("tasks-2026-12-14-110502-replace.json", "11:05:02", "replace", 1),
      entry("tasks-2026-12-14-090000-merge.json", "09:00:00", "merge", null),
      entry("tasks-2026-12-14.json", null, null),
      // What an older host answers: neither time nor cause.
      { name: "tasks-2026-12-13.json", date: "2026-12-13", taskCount: 3 },
      // What the page cannot read is shown as a daily backup rather than misnamed.
      { ...entry("tasks-2026-12-12.json", "25:00:00", "delete"), date: "2026-12-12" },
    ];
    await userEvent.click(screen.getByRole("button", { name: "Restore…" }));
    const list = await screen.findByRole("list", { name: "Backups" });
    const items = within(list).getAllByRole("listitem");
    expect(items.map((item) => item.textContent)).toEqual([
      "2026-12-14 11:05 · before Clear all · 12 tasksRestore",
      "2026-12-14 11:05 · before Replace · 1 taskRestore",
      "2026-12-14 09:00 · before Merge · unreadableRestore",
      "2026-12-14 · daily · 12 tasksRestore",
      "2026-12-13 · daily · 3 tasksRestore",
      "2026-12-12 · daily · 12 tasksRestore",
    ]);
    const names = within(list)
      .getAllByRole("button")
      .map((button) => button.getAttribute("aria-label"));
    expect(names).toEqual([
      "Restore the backup of 2026-12-14 11:05:09 before Clear all",
      "Restore the backup of 2026-12-14 11:05:02 before Replace",
      "Restore the backup of 2026-12-14 09:00:00 before Merge",
      "Restore the daily backup of 2026-12-14",
      "Restore the daily backup of 2026-12-13",
      "Restore the daily backup of 2026-12-12",
    ]);

    fileText = buildTasksExport([theirs], at(11, 5));
    await userEvent.click(
      screen.getByRole("button", {
        name: "Restore the backup of 2026-12-14 11:05:09 before Clear all",
      }),
    );
    expect(
      await screen.findByText(
        "Found in the backup of 2026-12-14 11:05 before Clear all: 1 task over 1 day.",
      ),
    ).toBeTruthy();
    expect(sent("read_backup").map((call) => call.args.name)).toEqual([
      "tasks-2026-12-14-110509-clear.json",
    ]);
    await userEvent.click(screen.getByRole("button", { name: "Replace" }));
    await screen.findByRole("status");
    expect(stored().map((task) => task.id)).toEqual(["theirs"]);
    expect(sent("write_backup").map((call) => call.args.cause)).toEqual(["replace"]);
  });

  it("names two copies of the same second apart by their files", async () => {
    renderSection();
    backups = [
      entry("tasks-2026-12-14-110509-clear-2.json", "11:05:09", "clear"),
      entry("tasks-2026-12-14-110509-clear.json", "11:05:09", "clear"),
    ];
    await userEvent.click(screen.getByRole("button", { name: "Restore…" }));
    const list = await screen.findByRole("list", { name: "Backups" });
    expect(
      within(list)
        .getAllByRole("button")
        .map((button) => button.getAttribute("aria-label")),
    ).toEqual([
      "Restore the backup of 2026-12-14 11:05:09 before Clear all (tasks-2026-12-14-110509-clear-2.json)",
      "Restore the backup of 2026-12-14 11:05:09 before Clear all (tasks-2026-12-14-110509-clear.json)",
    ]);
  });
});
