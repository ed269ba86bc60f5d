import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TASKS_KEY, serializeTasks } from "../../store/persistence";
import { TasksProvider } from "../../store/tasks-store";
import { makeTask } from "../../store/test-tasks";
import { DataSection } from "./data-section";

const mine = makeTask({ id: "mine", name: "Mine", date: "2025-06-01" });
const theirs = makeTask({ id: "theirs", name: "Theirs", date: "2025-06-02" });
let calls: { command: string; args: Record<string, unknown> }[];
let fileText: string;

beforeEach(() => {
  localStorage.setItem(TASKS_KEY, serializeTasks([mine]));
  calls = [];
  window.webkit = {
    messageHandlers: {
      norva: {
        postMessage: (message) => {
          calls.push(message);
          if (message.command === "open_file") {
            return Promise.resolve({ name: "tasks.json", content: fileText });
          }
          if (message.command === "write_backup") {
            // The list as it stood must be kept before it changes.
            expect(localStorage.getItem(TASKS_KEY)).toBe(serializeTasks([mine]));
            return Promise.resolve({ saved: "tasks-x.json" });
          }
          return Promise.resolve(null);
        },
      },
    },
  };
  render(
    <TasksProvider>
      <DataSection />
    </TasksProvider>,
  );
});
afterEach(() => {
  delete window.webkit;
  localStorage.clear();
  vi.restoreAllMocks();
});

const stored = () => JSON.parse(localStorage.getItem(TASKS_KEY) ?? "[]") as { id: string }[];

describe("DataSection import", () => {
  it.each([
    ["Merge", ["mine", "theirs"]],
    ["Replace", ["theirs"]],
  ])("shows what a file holds and %s keeps a backup, then changes the list", async (how, ids) => {
    fileText = serializeTasks([theirs]);
    await userEvent.click(screen.getByRole("button", { name: "Import…" }));
    expect(await screen.findByText("Found in tasks.json: 1 task over 1 day.")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: how }));
    expect(await screen.findByRole("status")).toBeTruthy();
    expect(stored().map((task) => task.id)).toEqual(ids);
    const backup = calls.find((call) => call.command === "write_backup");
    expect(JSON.parse(backup?.args.content as string)).toMatchObject({ tasks: [{ id: "mine" }] });
  });

  it("shows the reason for a file it cannot read and changes nothing", async () => {
    fileText = "not json";
    await userEvent.click(screen.getByRole("button", { name: "Import…" }));
    expect((await screen.findByRole("alert")).textContent).toBe(
      "This file is not a Norva tasks export: its text is not JSON.",
    );
    expect(stored().map((task) => task.id)).toEqual(["mine"]);
  });
});
