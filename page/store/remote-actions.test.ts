import { describe, expect, it } from "vitest";
import { decideRemote, readRemoteAction, type RemoteAction } from "./remote-actions";
import { CONTROL_CHARACTER_ERROR, EMPTY_NAME_ERROR, LONG_NAME_ERROR } from "./task-operations";
import { makeTask } from "./test-tasks";

const TODAY = "2025-06-01";
const YESTERDAY = "2025-05-31";

const list = [
  makeTask({ id: "write", name: "Write report" }),
  makeTask({ id: "review", name: "Review report" }),
  makeTask({ id: "mail", name: "Mail", focusIntervals: [{ start: 100, end: 200 }] }),
  makeTask({ id: "plan", name: " Plan ", focusIntervals: [{ start: 300, end: 400 }] }),
  makeTask({ id: "old", name: "Old", completed: true, focusIntervals: [{ start: 500, end: 900 }] }),
  makeTask({ id: "call", name: "Call", date: YESTERDAY }),
];
const running = list.map((task) =>
  task.id === "mail" ? { ...task, isRunning: true, startedAt: 1000 } : task,
);

describe("decideRemote", () => {
  it.each<[string, RemoteAction, readonly ReturnType<typeof makeTask>[], string, unknown]>([
    // Names: any case and the spaces around, then a part only one open task of today holds.
    [
      "exact name",
      { action: "start", name: "write REPORT" },
      list,
      "ok",
      { kind: "toggle-running", id: "write" },
    ],
    [
      "stored padding",
      { action: "start", name: "plan" },
      list,
      "ok",
      { kind: "toggle-running", id: "plan" },
    ],
    [
      "one partial",
      { action: "start", name: "rev" },
      list,
      "ok",
      { kind: "toggle-running", id: "review" },
    ],
    [
      "id of any day",
      { action: "start", name: "call" },
      list,
      "ok",
      { kind: "toggle-running", id: "call" },
    ],
    ["two partials", { action: "start", name: "report" }, list, "ambiguous", { kind: "none" }],
    ["no match", { action: "start", name: "Nothing" }, list, "unknown", { kind: "none" }],
    ["yesterday's name", { action: "start", name: "Call " }, list, "unknown", { kind: "none" }],
    ["completed", { action: "start", name: "old" }, list, "refused", { kind: "none" }],
    ["blank", { action: "start", name: "  " }, list, "refused", { kind: "none" }],
    ["already running", { action: "start", name: "mail" }, running, "ok", { kind: "none" }],
    ["pause running", { action: "pause" }, running, "ok", { kind: "toggle-running", id: "mail" }],
    ["pause idle", { action: "pause" }, list, "ok", { kind: "none" }],
    ["toggle running", { action: "toggle" }, running, "ok", { kind: "toggle-running", id: "mail" }],
    // The open task whose run ended last; a completed one never restarts.
    ["toggle idle", { action: "toggle" }, list, "ok", { kind: "toggle-running", id: "plan" }],
    ["toggle never ran", { action: "toggle" }, list.slice(0, 1), "unknown", { kind: "none" }],
    ["done", { action: "done", name: "mail" }, running, "ok", { kind: "complete", id: "mail" }],
    ["done twice", { action: "done", name: "Old" }, list, "ok", { kind: "none" }],
    ["add", { action: "add", name: "  New  " }, list, "ok", { kind: "add", name: "New" }],
  ])("%s", (_, request, tasks, outcome, change) => {
    const decision = decideRemote(tasks, TODAY, request);
    expect(decision.outcome).toBe(outcome);
    expect(decision.change).toEqual(change);
    expect(decision.message).not.toBe("");
  });

  it("names every match of an ambiguous name", () => {
    expect(decideRemote(list, TODAY, { action: "done", name: "report" }).message).toBe(
      '"report" matches 2 tasks today: "Write report", "Review report". Give more of the name.',
    );
  });

  it.each([
    ["", EMPTY_NAME_ERROR],
    [" \t ", EMPTY_NAME_ERROR],
    ["x".repeat(501), LONG_NAME_ERROR],
    ["two\nlines", CONTROL_CHARACTER_ERROR],
    ["esc\u001b", CONTROL_CHARACTER_ERROR],
  ])("refuses to add %j in the add form's words", (name, message) => {
    expect(decideRemote(list, TODAY, { action: "add", name })).toEqual({
      outcome: "refused",
      message,
      change: { kind: "none" },
    });
  });
});

describe("readRemoteAction", () => {
  it.each([
    [{ id: 1, action: "pause" }, { action: "pause" }],
    [{ id: 1, action: "toggle", name: "x" }, { action: "toggle" }],
    [
      { id: 1, action: "add", name: "x" },
      { action: "add", name: "x" },
    ],
    [{ id: 1, action: "add" }, null],
    [{ id: 1, action: "start", name: 3 }, null],
    [{ id: 1, action: "delete", name: "x" }, null],
    [null, null],
    ["pause", null],
  ])("%j", (detail, request) => {
    expect(readRemoteAction(detail)).toEqual(request);
  });
});
