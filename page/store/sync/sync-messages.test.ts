import { describe, expect, it } from "vitest";
import type { SyncNotice } from "./merge";
import type { SyncProblem } from "./sync-engine";
import { describeSyncNotice, describeSyncProblem } from "./sync-messages";

const names = (id: string) => ({ a: "Laptop", b: "Desktop", c: "Spare" })[id] ?? id;
// 14:30 in the test zone (America/New_York, EST on this day).
const AT = Date.UTC(2025, 2, 3, 19, 30);

describe("sync messages", () => {
  it.each<[SyncNotice, string]>([
    [
      {
        kind: "kept",
        taskId: "x",
        name: "Report",
        date: "2025-03-03",
        trackedOn: ["b", "c"],
        deletedOn: "a",
      },
      'Kept "Report": time was tracked on it on Desktop and Spare after it was deleted on Laptop.',
    ],
    [
      {
        kind: "timer-stopped",
        taskId: "x",
        name: "Code",
        device: "a",
        at: AT,
        byTaskId: "y",
        byName: "Mail",
        byDevice: "b",
      },
      'The timer of "Code" on Laptop was stopped at 02:30 pm, when "Mail" was started on Desktop: one timer runs at a time.',
    ],
    [
      { kind: "ahead", device: "c", changes: 3, aheadMs: 3 * 86_400_000 },
      "3 changes from Spare were left out: its clock is 3 days ahead. Check its date and time.",
    ],
  ])("tells of %j", (notice, text) => {
    expect(describeSyncNotice(notice, names)).toBe(text);
  });

  it.each<[SyncProblem, string]>([
    [
      { kind: "folder", message: "it is not there" },
      "The sync folder cannot be read: it is not there",
    ],
    [
      { kind: "line", device: "b", file: "b/journal-1.jsonl", line: 7, message: "it is cut short" },
      "Line 7 of b/journal-1.jsonl from Desktop was skipped: it is cut short.",
    ],
  ])("says what went wrong: %j", (problem, text) => {
    expect(describeSyncProblem(problem, names)).toBe(text);
  });
});
