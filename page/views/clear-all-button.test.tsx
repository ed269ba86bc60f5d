import { afterEach, describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TASKS_KEY, serializeTasks } from "../store/persistence";
import { TasksProvider } from "../store/tasks-store";
import { makeTask } from "../store/test-tasks";
import { ClearAllButton } from "./clear-all-button";

afterEach(() => {
  delete window.webkit;
  localStorage.clear();
});

describe("ClearAllButton", () => {
  it("keeps the list in a before-Clear-all backup of its own, then clears it", async () => {
    const list = [makeTask({ id: "a" })];
    localStorage.setItem(TASKS_KEY, serializeTasks(list));
    const calls: { command: string; args: Record<string, unknown> }[] = [];
    window.webkit = {
      messageHandlers: {
        norva: {
          postMessage: (message) => {
            calls.push(message);
            if (message.command === "read_archive") return Promise.resolve({ content: null });
            return Promise.resolve(message.command === "write_backup" ? { saved: "x" } : null);
          },
        },
      },
    };
    render(
      <TasksProvider>
        <ClearAllButton />
      </TasksProvider>,
    );
    await userEvent.click(screen.getByRole("button", { name: "Clear all data" }));
    await userEvent.click(await screen.findByRole("button", { name: "Yes, Clear All" }));
    await screen.findByRole("button", { name: "Clear all data" });
    await expect.poll(() => localStorage.getItem(TASKS_KEY)).toBe("[]");
    const backups = calls.filter((call) => call.command === "write_backup");
    expect(backups.map((call) => call.args.cause)).toEqual(["clear"]);
    expect(JSON.parse(backups[0]!.args.content as string)).toMatchObject({ tasks: [{ id: "a" }] });
  });
});
