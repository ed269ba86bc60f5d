import { describe, expect, it } from "vitest";
import { buildTimeLogCsv, csvField } from "./export-csv";
import { makeTask } from "./test-tasks";

// Local times; the suite runs in America/New_York (-05:00 in winter, -04:00 in summer).
const at = (month: number, day: number, hours: number, minutes = 0, seconds = 0, ms = 0) =>
  new Date(2026, month - 1, day, hours, minutes, seconds, ms).getTime();

describe("csvField", () => {
  it.each([
    ["plain text", "Write report", "Write report"],
    ["an empty field", "", ""],
    ["a comma", "Fix a, b", '"Fix a, b"'],
    ["quotes, doubled", 'Say "hi"', '"Say ""hi"""'],
    ["a line feed", "one\ntwo", '"one\ntwo"'],
    ["a carriage return inside", "one\rtwo", '"one\rtwo"'],
    ["a leading =", "=SUM(A1:A9)", "'=SUM(A1:A9)"],
    ["a leading +", "+1 call", "'+1 call"],
    ["a leading -", "-review", "'-review"],
    ["a leading @", "@mention", "'@mention"],
    ["a leading tab", "\t=cmd", "'\t=cmd"],
    ["a leading CR, defused and quoted", "\r=cmd", '"\'\r=cmd"'],
    ["a formula with a comma and quotes", '=HYPERLINK("x","y")', '"\'=HYPERLINK(""x"",""y"")"'],
    ["a formula sign not at the start", "a=b+c", "a=b+c"],
    ["a formula after spaces", "   =HYPERLINK(1)", "'   =HYPERLINK(1)"],
    ["a formula after a line feed, defused and quoted", "\n=cmd", '"\'\n=cmd"'],
    ["a formula after CR LF", "\r\n+cmd", '"\'\r\n+cmd"'],
    ["a formula after tabs and spaces", " \t -1", "' \t -1"],
    ["a formula after a no-break space", "\u00A0@cmd", "'\u00A0@cmd"],
    ["a formula after an ideographic space", "\u3000=cmd", "'\u3000=cmd"],
    ["a formula after a line separator", "\u2028=cmd", "'\u2028=cmd"],
    ["a leading full-width =", "\uFF1DSUM(A1)", "'\uFF1DSUM(A1)"],
    ["a leading full-width +", "\uFF0B1", "'\uFF0B1"],
    ["a leading full-width -", "\uFF0D1", "'\uFF0D1"],
    ["a leading full-width @", "\uFF20cmd", "'\uFF20cmd"],
    ["a full-width = after spaces", "  \uFF1Dcmd", "'  \uFF1Dcmd"],
    ["white space before plain text", "  notes", "  notes"],
    ["a full-width sign not at the start", "a\uFF1Db", "a\uFF1Db"],
  ])("writes %s", (_label, value, expected) => {
    expect(csvField(value)).toBe(expected);
  });
});

describe("buildTimeLogCsv", () => {
  it("writes a header, one row per interval oldest first, a midnight run as one row, and a running task up to now", () => {
    const now = at(12, 15, 8, 0, 42, 500);
    const tasks = [
      makeTask({
        id: "late",
        name: "Night shift, round 2",
        date: "2026-12-14",
        completed: true,
        // 23:30 to 00:45 the next day.
        focusIntervals: [{ start: at(12, 14, 23, 30), end: at(12, 15, 0, 45) }],
      }),
      makeTask({
        id: "early",
        name: '=cmd|"/c calc"!A1',
        date: "2026-12-14",
        focusIntervals: [
          { start: at(12, 14, 9, 30), end: at(12, 14, 10, 0, 59, 999) },
          { start: at(12, 14, 11, 0), end: at(12, 14, 11, 0) },
        ],
      }),
      makeTask({
        id: "now",
        name: "Inbox",
        date: "2026-12-15",
        isRunning: true,
        startedAt: at(12, 15, 8, 0),
        focusIntervals: [{ start: at(12, 15, 7, 0), end: at(12, 15, 7, 30) }],
      }),
    ];

    const formulaCell = `"'=cmd|""/c calc""!A1"`;
    expect(buildTimeLogCsv(tasks, now)).toBe(
      "date,task,start,end,seconds,completed\r\n" +
        `2026-12-14,${formulaCell},2026-12-14T09:30:00-05:00,2026-12-14T10:00:59-05:00,1859,false\r\n` +
        `2026-12-14,${formulaCell},2026-12-14T11:00:00-05:00,2026-12-14T11:00:00-05:00,0,false\r\n` +
        `2026-12-14,"Night shift, round 2",2026-12-14T23:30:00-05:00,2026-12-15T00:45:00-05:00,4500,true\r\n` +
        "2026-12-15,Inbox,2026-12-15T07:00:00-05:00,2026-12-15T07:30:00-05:00,1800,false\r\n" +
        "2026-12-15,Inbox,2026-12-15T08:00:00-05:00,2026-12-15T08:00:42-05:00,42,false\r\n",
    );
  });

  it("writes each instant with the offset in force at that instant", () => {
    const task = makeTask({
      id: "a",
      name: "Plan",
      date: "2026-07-01",
      focusIntervals: [{ start: at(7, 1, 9), end: at(7, 1, 9, 10) }],
    });
    expect(buildTimeLogCsv([task], at(7, 2, 0))).toBe(
      "date,task,start,end,seconds,completed\r\n" +
        "2026-07-01,Plan,2026-07-01T09:00:00-04:00,2026-07-01T09:10:00-04:00,600,false\r\n",
    );
  });

  it("gives a run whose start is after now an empty row, and a running task without a start none", () => {
    const tasks = [
      makeTask({ id: "ahead", name: "Ahead", isRunning: true, startedAt: at(12, 14, 10) }),
      makeTask({ id: "lost", name: "Lost", isRunning: true, startedAt: null }),
    ];
    const now = at(12, 14, 9);
    expect(buildTimeLogCsv(tasks, now).split("\r\n").slice(1)).toEqual([
      "2025-06-01,Ahead,2026-12-14T10:00:00-05:00,2026-12-14T10:00:00-05:00,0,false",
      "",
    ]);
  });

  it("writes a time outside the date range as its raw milliseconds instead of failing", () => {
    const task = makeTask({ id: "odd", name: "Odd", focusIntervals: [{ start: 0, end: 9e15 }] });
    expect(buildTimeLogCsv([task], 0)).toContain(",9000000000000000,9000000000000,");
  });

  it("writes only the header for an empty list", () => {
    expect(buildTimeLogCsv([], at(12, 14, 9))).toBe("date,task,start,end,seconds,completed\r\n");
  });
});
