import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TASKS_KEY } from "../store/persistence";
import { TasksProvider, useTaskList } from "../store/tasks-store";
import { LAST_BACKUP_KEY } from "./settings/backups";
import { forgetArchiveStore } from "./archive/archive-keeping";
import { StorageNotices, type StorageNoticesProps } from "./storage-notices";

function AddButton() {
  const { addTask } = useTaskList();
  return <button onClick={() => addTask("Write report")}>Add</button>;
}

function renderWindow() {
  return render(
    <TasksProvider>
      <AddButton />
      <StorageNotices />
    </TasksProvider>,
  );
}

beforeEach(() => {
  localStorage.setItem(TASKS_KEY, "[]");
  forgetArchiveStore();
});
afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
  delete window.webkit;
});

type PostMessage = (message: { command: string }) => Promise<unknown>;

/** The main window's notices, with a host that answers through `postMessage`. */
async function renderWithHost(postMessage: PostMessage, props: StorageNoticesProps) {
  window.webkit = { messageHandlers: { norva: { postMessage } } };
  render(
    <TasksProvider>
      <StorageNotices {...props} />
    </TasksProvider>,
  );
  await act(async () => {});
}

describe("StorageNotices", () => {
  it.each([
    [
      "the quota is reached",
      new DOMException("exceeded", "QuotaExceededError"),
      "Norva can't save your changes: the task list has reached the storage limit.",
    ],
    [
      "storage fails otherwise",
      new DOMException("The database is read-only", "InvalidStateError"),
      "Norva can't save your changes: the browser storage is not available (The database is read-only).",
    ],
  ])("says so while saves fail when %s, and saves on Try again", async (_label, error, text) => {
    const user = userEvent.setup();
    renderWindow();
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw error;
    });
    await user.click(screen.getByRole("button", { name: "Add" }));
    expect(screen.getByRole("alert").textContent).toBe(text + "Try again");
    expect(localStorage.getItem(TASKS_KEY)).toBe("[]");

    await user.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByRole("alert")).toBeTruthy();

    setItem.mockRestore();
    await user.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(JSON.parse(localStorage.getItem(TASKS_KEY) ?? "[]")).toMatchObject([
      { name: "Write report" },
    ]);
  });

  it("warns when the list is near the storage limit", () => {
    localStorage.setItem(TASKS_KEY, JSON.stringify([]));
    localStorage.setItem("padding", "x".repeat(0.85 * 5 * 1024 * 1024));
    renderWindow();
    expect(screen.getByRole("status").textContent).toContain(
      "Your task list is near its storage limit (85% used).",
    );
  });

  it("says so when today's backup cannot be written, until a try writes it", async () => {
    let refuse = true;
    const postMessage = vi.fn(({ command }: { command: string }) =>
      command === "write_backup" && refuse
        ? Promise.reject(new Error("Couldn't keep a backup: No space left on device"))
        : Promise.resolve(command === "read_archive" ? { content: null } : null),
    );
    await renderWithHost(postMessage, { keepDailyBackup: true });
    expect(screen.getByRole("alert").textContent).toBe(
      "Norva couldn't keep today's automatic backup (Couldn't keep a backup: No space left on device).Try again",
    );
    // The day stays unmarked, so the next try writes it.
    expect(localStorage.getItem(LAST_BACKUP_KEY)).toBeNull();

    refuse = false;
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(postMessage.mock.calls.filter(([m]) => m.command === "write_backup")).toHaveLength(2);
    expect(localStorage.getItem(LAST_BACKUP_KEY)).not.toBeNull();
  });

  it("tells once that the host restored the tasks at start", async () => {
    const restoredFrom = new Date(2025, 5, 15, 9, 30).getTime();
    const postMessage = vi.fn(({ command }: { command: string }) =>
      Promise.resolve(command === "take_restore_notice" ? { restoredFrom } : null),
    );
    await renderWithHost(postMessage, { askRestore: true });
    expect(screen.getByRole("status").textContent).toBe(
      "Norva restored your tasks from 15 Jun 2025, 9:30 am",
    );
    await userEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("status")).toBeNull();
    expect(
      postMessage.mock.calls.filter(([m]) => m.command === "take_restore_notice"),
    ).toHaveLength(1);
  });
});
