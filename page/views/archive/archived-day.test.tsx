import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import { serializeTasks } from "../../store/persistence";
import { makeTask } from "../../store/test-tasks";
import { ArchivedDay } from "./archived-day";
import { forgetArchiveStore } from "./archive-keeping";

const archived = [
  makeTask({
    id: "a",
    name: "Old report",
    date: "2024-02-01",
    completed: true,
    totalFocusTime: 5400,
  }),
  makeTask({ id: "b", name: "Back in the list", date: "2024-02-01" }),
  makeTask({ id: "c", name: "Another day", date: "2024-02-02" }),
];
let reads: number;

beforeEach(() => {
  reads = 0;
  forgetArchiveStore();
  window.webkit = {
    messageHandlers: {
      norva: {
        postMessage: ({ command }) => {
          if (command !== "read_archive") return Promise.resolve(null);
          reads++;
          return Promise.resolve({ content: serializeTasks(archived) });
        },
      },
    },
  };
});
afterEach(() => delete window.webkit);

describe("ArchivedDay", () => {
  it("shows the day's archived tasks read-only, except those back in the list", async () => {
    render(<ArchivedDay date="2024-02-01" todayKey="2026-12-14" listed={[archived[1]!]} />);
    const section = await screen.findByRole("region", { name: "Archived tasks" });
    expect(section.textContent).toBe("Archived (1)Old report01:30:00");
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("does not read the archive for days no setting archives", () => {
    render(<ArchivedDay date="2026-12-01" todayKey="2026-12-14" listed={[]} />);
    expect(reads).toBe(0);
    expect(screen.queryByRole("region")).toBeNull();
  });
});
