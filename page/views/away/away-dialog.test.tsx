import { afterEach, describe, expect, it } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TASKS_KEY, serializeTasks } from "../../store/persistence";
import { TasksProvider } from "../../store/tasks-store";
import { makeTask } from "../../store/test-tasks";
import type { Task } from "../../store/task";
import { AWAY_EVENT } from "../../store/away";
import { AwayDialog } from "./away-dialog";

const MIN = 60_000;
const startedAt = Date.now() - 60 * MIN;
const since = startedAt + 18 * MIN;
const until = since + 42 * MIN;

function mount(tasks: Task[]) {
  localStorage.setItem(TASKS_KEY, serializeTasks(tasks));
  render(
    <TasksProvider>
      <AwayDialog />
    </TasksProvider>,
  );
}
afterEach(() => localStorage.clear());

const writing = (fields: Partial<Task> = {}) =>
  makeTask({ id: "a", name: "Write", isRunning: true, startedAt, ...fields });
const stored = () => JSON.parse(localStorage.getItem(TASKS_KEY) ?? "[]") as Task[];
/** The other window's write, as this window hears of it. */
const storeElsewhere = (tasks: Task[]) =>
  act(() => {
    localStorage.setItem(TASKS_KEY, serializeTasks(tasks));
    window.dispatchEvent(new StorageEvent("storage", { key: TASKS_KEY }));
  });
const reportAway = (id: string) =>
  act(() => {
    window.dispatchEvent(
      new CustomEvent(AWAY_EVENT, { detail: { id, since, until, reason: "idle" } }),
    );
  });

describe("AwayDialog", () => {
  it("asks once per stretch and applies Discard with the instant the absence began", async () => {
    mount([writing()]);
    reportAway("s1");
    const dialog = await screen.findByRole("alertdialog");
    expect(dialog.textContent).toContain("You were away for 42 min");
    expect(dialog.textContent).toContain("“Write” kept running since");
    await userEvent.click(screen.getByRole("button", { name: "Discard" }));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    const [task] = stored();
    expect(task?.focusIntervals).toEqual([{ start: startedAt, end: since }]);
    expect(task?.totalFocusTime).toBe(18 * 60);
    expect(task?.isRunning).toBe(true);

    reportAway("s1"); // the same stretch again: already answered
    await act(async () => {});
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });

  it("keeps the time on Escape", async () => {
    mount([writing()]);
    reportAway("s2");
    await screen.findByRole("alertdialog");
    await userEvent.keyboard("{Escape}");
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(stored()[0]).toMatchObject({ isRunning: true, startedAt, focusIntervals: [] });
  });

  it("asks about the task left running and discards from it, not from the task switched to", async () => {
    // Back at `until`, the user switched to "Read" two minutes later, before the report came.
    const switchedAt = until + 2 * MIN;
    const left = writing({
      isRunning: false,
      startedAt: null,
      totalFocusTime: (switchedAt - startedAt) / 1000,
      focusIntervals: [{ start: startedAt, end: switchedAt }],
    });
    const read = makeTask({ id: "b", name: "Read", isRunning: true, startedAt: switchedAt });
    mount([left, read]);
    reportAway("s3");
    const dialog = await screen.findByRole("alertdialog");
    expect(dialog.textContent).toContain("“Write” kept running since");
    await userEvent.click(screen.getByRole("button", { name: "Discard" }));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(stored()).toEqual([
      {
        ...left,
        totalFocusTime: (18 + 2) * 60,
        focusIntervals: [
          { start: startedAt, end: since },
          { start: until, end: switchedAt },
        ],
      },
      read,
    ]);
  });

  it("says so when the time away is no longer on the task", async () => {
    mount([writing()]);
    reportAway("s4");
    await screen.findByRole("alertdialog");
    // The other window ended the run before the user left, while the question was open.
    const ended = writing({
      isRunning: false,
      startedAt: null,
      totalFocusTime: 5 * 60,
      focusIntervals: [{ start: startedAt, end: startedAt + 5 * MIN }],
    });
    storeElsewhere([ended]);
    await userEvent.click(screen.getByRole("button", { name: "Discard and stop" }));
    const told = await screen.findByRole("alertdialog", { name: "No time was discarded" });
    expect(told.textContent).toContain("Nothing was taken off “Write”: it has no time recorded");
    expect(stored()).toEqual([ended]);
    await userEvent.click(screen.getByRole("button", { name: "OK" }));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
  });
});
