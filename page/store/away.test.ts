import { describe, expect, it } from "vitest";
import { answerAway, nextAwayQuestion, parseAwayMessage, type AwayAnswer } from "./away";
import { makeTask } from "./test-tasks";

const MIN = 60_000;
const START = new Date(2025, 5, 15, 12, 0).getTime();
const running = makeTask({
  id: "a",
  name: "Write",
  totalFocusTime: 100,
  isRunning: true,
  startedAt: START,
});
const other = makeTask({ id: "b" });

describe("answerAway", () => {
  it.each<[string, AwayAnswer, number, object]>([
    ["Keep leaves the run alone", "keep", START + 10 * MIN, running],
    [
      "Discard ends the run where the absence began and starts a new one now",
      "discard",
      START + 10 * MIN,
      {
        isRunning: true,
        startedAt: START + 60 * MIN,
        totalFocusTime: 100 + 600,
        focusIntervals: [{ start: START, end: START + 10 * MIN }],
      },
    ],
    [
      "Discard and stop ends the run where the absence began",
      "discard-and-stop",
      START + 10 * MIN,
      {
        isRunning: false,
        startedAt: null,
        totalFocusTime: 100 + 600,
        focusIntervals: [{ start: START, end: START + 10 * MIN }],
      },
    ],
    [
      "a run that began after the user left adds nothing",
      "discard-and-stop",
      START - 5 * MIN,
      { isRunning: false, startedAt: null, totalFocusTime: 100, focusIntervals: [] },
    ],
  ])("%s", (_label, answer, since, expected) => {
    const list = [other, running];
    const next = answerAway(list, "a", since, START + 60 * MIN, answer);
    expect(next[0]).toBe(other);
    expect(next[1]).toMatchObject(expected);
  });

  it("changes nothing when the task no longer runs", () => {
    const list = [{ ...running, isRunning: false, startedAt: null }];
    expect(answerAway(list, "a", START, START + MIN, "discard")).toBe(list);
  });
});

describe("nextAwayQuestion", () => {
  const away = (id: string, since: number, minutes: number) => ({
    id,
    since,
    until: since + minutes * MIN,
    reason: "idle" as const,
  });

  it("asks about the running task once the absence reaches the threshold", () => {
    expect(nextAwayQuestion(null, away("1", START, 5), [other, running], 5 * MIN)).toEqual({
      taskId: "a",
      taskName: "Write",
      since: START,
      until: START + 5 * MIN,
    });
  });

  it.each([
    ["no task runs", [other], 5 * MIN, 10],
    ["the absence is shorter than the threshold", [running], 5 * MIN, 4],
    ["the question is off", [running], 0, 60],
  ])("asks nothing when %s", (_label, tasks, threshold, minutes) => {
    expect(nextAwayQuestion(null, away("1", START, minutes), tasks, threshold)).toBeNull();
  });

  it("widens an open question with a second message instead of asking twice", () => {
    const first = nextAwayQuestion(null, away("1", START, 20), [running], 5 * MIN);
    const second = nextAwayQuestion(first, away("2", START + 20 * MIN, 60), [running], 5 * MIN);
    expect(second).toEqual({ ...first, until: START + 80 * MIN });
  });
});

describe("parseAwayMessage", () => {
  it.each([
    [{ id: "x", since: 1, until: 2, reason: "sleep" }, true],
    [{ id: "x", since: 2, until: 1, reason: "idle" }, false],
    [{ id: "", since: 1, until: 2, reason: "idle" }, false],
    [{ id: "x", since: "1", until: 2, reason: "idle" }, false],
    [{ id: "x", since: 1, until: 2, reason: "nap" }, false],
    [null, false],
  ])("%j valid: %s", (detail, valid) => {
    expect(parseAwayMessage(detail) !== null).toBe(valid);
  });
});
