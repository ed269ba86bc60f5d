import { afterEach, beforeEach, describe, expect, it } from "vitest";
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

beforeEach(() => {
  localStorage.setItem(
    TASKS_KEY,
    serializeTasks([makeTask({ id: "a", name: "Write", isRunning: true, startedAt })]),
  );
  render(
    <TasksProvider>
      <AwayDialog />
    </TasksProvider>,
  );
});
afterEach(() => localStorage.clear());

const stored = () => JSON.parse(localStorage.getItem(TASKS_KEY) ?? "[]") as Task[];
const reportAway = (id: string) =>
  act(() => {
    window.dispatchEvent(
      new CustomEvent(AWAY_EVENT, {
        detail: { id, since, until: since + 42 * MIN, reason: "idle" },
      }),
    );
  });

describe("AwayDialog", () => {
  it("asks once per stretch and applies Discard with the instant the absence began", async () => {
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
    reportAway("s2");
    await screen.findByRole("alertdialog");
    await userEvent.keyboard("{Escape}");
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(stored()[0]).toMatchObject({ isRunning: true, startedAt, focusIntervals: [] });
  });
});
