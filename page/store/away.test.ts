import { describe, expect, it } from "vitest";
import {
  answerAway,
  nextAwayQuestion,
  parseAwayMessage,
  taskRunningAt,
  type AwayAnswer,
} from "./away";
import type { FocusInterval, Task } from "./task";
import { makeTask } from "./test-tasks";

const MIN = 60_000;
const START = new Date(2025, 5, 15, 12, 0).getTime();
/** Minutes after START. */
const at = (minutes: number) => START + minutes * MIN;
const run = (from: number, to: number): FocusInterval => ({ start: at(from), end: at(to) });
const seconds = (runs: FocusInterval[]) =>
  runs.reduce((sum, { start, end }) => sum + Math.floor((end - start) / 1000), 0);

/** Task "a" with these finished runs (its total their whole seconds), running from `live` if given. */
function writing(runs: FocusInterval[], live?: number): Task {
  return makeTask({
    id: "a",
    name: "Write",
    totalFocusTime: seconds(runs),
    focusIntervals: runs,
    isRunning: live !== undefined,
    startedAt: live === undefined ? null : at(live),
  });
}
const other = makeTask({ id: "b" });

// The user left at minute 10 and came back at minute 50; the answer comes at minute 60.
const AWAY = { taskId: "a", since: at(10), until: at(50) };
const NOW = at(60);

describe("answerAway", () => {
  it.each<[string, Task, AwayAnswer, Partial<Task>, number]>([
    ["Keep leaves the run alone", writing([], 0), "keep", writing([], 0), 0],
    [
      "Discard ends the run where the absence began and starts a new one now",
      writing([], 0),
      "discard",
      { isRunning: true, startedAt: NOW, focusIntervals: [run(0, 10)] },
      40,
    ],
    [
      "Discard and stop ends the run where the absence began",
      writing([], 0),
      "discard-and-stop",
      { isRunning: false, startedAt: null, focusIntervals: [run(0, 10)] },
      40,
    ],
    [
      "a run that began after the user left adds nothing",
      writing([], 20),
      "discard-and-stop",
      { isRunning: false, startedAt: null, focusIntervals: [] },
      30,
    ],
    [
      "a run the user ended after coming back loses only the time away",
      writing([run(0, 55)]),
      "discard",
      { isRunning: false, startedAt: null, focusIntervals: [run(0, 10), run(50, 55)] },
      40,
    ],
    [
      "a run that ended while the user was away is cut at the time they left",
      writing([run(-30, -20), run(0, 30)]),
      "discard-and-stop",
      { focusIntervals: [run(-30, -20), run(0, 10)] },
      20,
    ],
    [
      "several runs inside the stretch all go, the run after the return is kept going",
      writing([run(0, 20), run(25, 40), run(45, 52)], 55),
      "discard",
      { isRunning: true, startedAt: at(55), focusIntervals: [run(0, 10), run(50, 52)] },
      30,
    ],
    [
      "Discard and stop stops a run begun after the return, at the answer",
      writing([run(0, 52)], 55),
      "discard-and-stop",
      { isRunning: false, focusIntervals: [run(0, 10), run(50, 52), run(55, 60)] },
      40,
    ],
  ])("%s", (_label, task, answer, expected, discardedMinutes) => {
    const list = [other, task];
    const { tasks, discardedMs } = answerAway(list, AWAY, NOW, answer);
    expect(tasks[0]).toBe(other);
    expect(tasks[1]).toMatchObject(expected);
    expect(discardedMs).toBe(discardedMinutes * MIN);
    // Finished seconds stay the whole seconds of the finished runs.
    expect(tasks[1]?.totalFocusTime).toBe(seconds(tasks[1]?.focusIntervals ?? []));
  });

  it("leaves a task the user switched away from stopped and the new task's fresh run whole", () => {
    // Back at minute 50, the user switched to B at 52 before the question came.
    const switched = writing([run(0, 52)]);
    const fresh = makeTask({ id: "b", isRunning: true, startedAt: at(52) });
    const list = [switched, fresh];
    for (const answer of ["discard", "discard-and-stop"] as const) {
      const { tasks, discardedMs } = answerAway(list, AWAY, NOW, answer);
      expect(tasks[0]).toMatchObject({
        isRunning: false,
        focusIntervals: [run(0, 10), run(50, 52)],
      });
      expect(tasks[1]).toBe(fresh);
      expect(discardedMs).toBe(40 * MIN);
    }
  });

  it.each<[string, Task[]]>([
    ["the task no longer has time in the stretch", [writing([run(0, 10), run(50, 52)])]],
    ["the task never ran", [{ ...writing([]), isRunning: false }]],
    ["the task was deleted", [other]],
  ])("discards nothing and says so when %s", (_label, list) => {
    for (const answer of ["discard", "discard-and-stop"] as const) {
      expect(answerAway(list, AWAY, NOW, answer)).toEqual({ tasks: list, discardedMs: 0 });
    }
  });

  it.each(["discard", "discard-and-stop"] as const)(
    "%s applied a second time changes nothing more",
    (answer) => {
      const once = answerAway([writing([run(-20, -5)], 0), other], AWAY, NOW, answer).tasks;
      expect(answerAway(once, AWAY, NOW + MIN, answer)).toEqual({ tasks: once, discardedMs: 0 });
    },
  );

  it("a second application keeps a run the other window started after the answer", () => {
    const stopped = answerAway([writing([], 0)], AWAY, NOW, "discard-and-stop").tasks;
    const restarted = stopped.map((task) => ({ ...task, isRunning: true, startedAt: at(70) }));
    expect(answerAway(restarted, AWAY, NOW, "discard-and-stop").tasks).toBe(restarted);
  });
});

describe("taskRunningAt and nextAwayQuestion", () => {
  const away = (id: string, since: number, minutes: number) => ({
    id,
    since,
    until: since + minutes * MIN,
    reason: "idle" as const,
  });
  const running = writing([], 0);

  it.each<[string, Task[], string | undefined]>([
    ["the task running since before", [other, running], "a"],
    ["the task that ran then and was stopped on the return", [other, writing([run(0, 52)])], "a"],
    [
      "the task that ran then, not the one the user switched to on the return",
      [writing([run(0, 52)]), makeTask({ id: "b", isRunning: true, startedAt: at(52) })],
      "a",
    ],
    ["no task: a run that began after the user left", [writing([], 11)], undefined],
    ["no task: a run that ended as the user left", [writing([run(0, 10)])], undefined],
    ["no task: nothing ran", [other], undefined],
  ])("at the time the user left: %s", (_label, tasks, expected) => {
    expect(taskRunningAt(tasks, at(10))?.id).toBe(expected);
    const question = nextAwayQuestion(null, away("1", at(10), 40), tasks, 5 * MIN);
    expect(question?.taskId).toBe(expected);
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
