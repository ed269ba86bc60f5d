import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { serializeTasks, TASKS_KEY } from "../store/persistence";
import { makeTask } from "../store/test-tasks";
import { getTodayKey } from "../store/time";
import { TasksProvider, useTaskList } from "../store/tasks-store";
import { LAST_BACKUP_KEY } from "./settings/backups";
import { forgetArchiveStore } from "./archive/archive-keeping";
import { StorageNotices, type StorageNoticesProps } from "./storage-notices";
import { DataKeepingProvider } from "./data-keeping";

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
async function renderWithHost(
  postMessage: PostMessage,
  { keepData = false, ...props }: StorageNoticesProps & { keepData?: boolean },
) {
  window.webkit = { messageHandlers: { norva: { postMessage } } };
  render(
    <TasksProvider>
      <DataKeepingProvider enabled={keepData}>
        <StorageNotices {...props} />
      </DataKeepingProvider>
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
    await renderWithHost(postMessage, { keepData: true });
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

  it("says so when older days cannot be archived, keeps them in the list, and moves them on Try again", async () => {
    const old = makeTask({ id: "old", date: "2020-03-01" });
    const today = makeTask({ id: "today", date: getTodayKey(Date.now()) });
    localStorage.setItem(TASKS_KEY, serializeTasks([old, today]));
    localStorage.setItem(LAST_BACKUP_KEY, getTodayKey(Date.now()));
    let refuse = true;
    const postMessage = vi.fn(({ command }: { command: string }) => {
      if (command === "read_archive") return Promise.resolve({ content: null });
      if (command === "write_archive" && refuse) {
        return Promise.reject(new Error("Couldn't write the archive: No space left on device"));
      }
      return Promise.resolve(command === "write_archive" ? { saved: true } : null);
    });
    await renderWithHost(postMessage, { keepData: true });
    expect((await screen.findByRole("alert")).textContent).toBe(
      "Norva couldn't use the archive of older days (Couldn't write the archive: No space left on device). Days due to move there stay in the list.Try again",
    );
    expect(localStorage.getItem(TASKS_KEY)).toBe(serializeTasks([old, today]));

    refuse = false;
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
    expect(localStorage.getItem(TASKS_KEY)).toBe(serializeTasks([today]));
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
