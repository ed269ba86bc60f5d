// Killed mid-timer: start a timer in the real program, SIGKILL it at varied moments after the
// click, start it again and read what survived. A start that reached the disk must come back
// running from the instant of the click, with the task it stopped closed at that same instant;
// one that did not must leave the list exactly as it was. Nothing else may change either way.
import { afterAll, beforeAll, expect, it } from "vitest";
import {
  killEverything,
  sleep,
  startApp,
  startDesktop,
  waitFor,
  type Desktop,
  type RunningApp,
} from "./harness";
import {
  endProgram,
  processTree,
  todayKey,
  writeStoredTasks,
  type StoredTask,
} from "./resilience-fixtures";

// Right after the click, within the first frames, a few hundred ms, and seconds later.
const KILL_AFTER_MS = [0, 30, 100, 300, 600, 1000, 1500, 2500, 5000];
// WebKit writes local storage to disk a little after the page does, so a kill within the
// first second or two may lose the start. From this long after the click on it must be kept.
const DURABLE_AFTER_MS = 5000;
const NAMES = ["Alpha", "Beta", "Gamma", "Delta", "Epsilon"];

let desktop: Desktop;
let app: RunningApp | undefined;

async function start(): Promise<RunningApp> {
  app = await startApp(desktop, { automation: true });
  const started = app;
  await waitFor("the task list", () =>
    started.driver!.execute<boolean>(
      `return document.querySelector('[aria-label="Pending tasks"] li') !== null;`,
    ),
  );
  return started;
}

const stored = (running: RunningApp) =>
  running.driver!.execute<StoredTask[]>(
    `return JSON.parse(localStorage.getItem("norva-tasks") ?? "null");`,
  );

/** The list as the store makes it when `id` starts at `now`: the running task stops then. */
function startedAt(before: StoredTask[], id: string, now: number): StoredTask[] {
  return before.map((task) => {
    if (task.id === id) return { ...task, isRunning: true, startedAt: now };
    if (!task.isRunning || task.startedAt === null) return task;
    const ran = now > task.startedAt ? [{ start: task.startedAt, end: now }] : [];
    return {
      ...task,
      isRunning: false,
      startedAt: null,
      totalFocusTime: task.totalFocusTime + Math.floor((now - task.startedAt) / 1000),
      focusIntervals: [...task.focusIntervals, ...ran],
    };
  });
}

beforeAll(async () => {
  desktop = await startDesktop();
  const first = await start();
  const seed: StoredTask[] = NAMES.map((name, i) => ({
    id: `seed-${i}`,
    name,
    date: todayKey(),
    completed: false,
    totalFocusTime: 60 * i,
    isRunning: false,
    startedAt: null,
    focusIntervals: i
      ? [{ start: Date.now() - 3_600_000, end: Date.now() - 3_600_000 + 60_000 * i }]
      : [],
  }));
  // One finished task on another day must come through every kill untouched too (within the
  // year the list keeps: older days move to the archive at start).
  seed.push({
    ...seed[1]!,
    id: "old",
    date: todayKey(new Date(Date.now() - 60 * 86_400_000)),
    completed: true,
    name: "Earlier day",
  });
  await endProgram(first);
  // Written to the storage file while Norva is stopped, so the list is on disk for certain.
  writeStoredTasks(desktop, seed);
  const check = await start();
  expect((await stored(check)).map((t) => t.name)).toEqual([...NAMES, "Earlier day"]);
  await endProgram(check);
}, 120_000);

afterAll(async () => {
  await app?.stop().catch(() => undefined);
  await desktop?.close();
  await killEverything();
});

it("keeps a started timer, or the list as it was, whenever the program is killed", async () => {
  const outcomes: string[] = [];
  for (const [cycle, delay] of KILL_AFTER_MS.entries()) {
    const running = await start();
    const before = await stored(running);
    const target =
      before.find((t) => !t.isRunning && !t.completed && NAMES[cycle % 5] === t.name) ??
      before.find((t) => !t.isRunning && !t.completed)!;

    const tree = processTree(running.pid);
    const click = await running.driver!.execute<{ before: number; after: number }>(
      `const before = Date.now();
         document.querySelector('[aria-label="Play timer for ' + arguments[0] + '"]').click();
         return { before, after: Date.now() };`,
      [target.name],
    );
    await sleep(delay);
    running.process.kill("SIGKILL");
    await endProgram(running, tree);
    expect(await running.exited).toBe("SIGKILL");

    const again = await start();
    const after = await stored(again);
    const kept = after.find((t) => t.id === target.id)!;
    const context = `cycle ${cycle}, killed ${delay} ms after the click`;
    if (kept.isRunning) {
      expect(kept.startedAt!, context).toBeGreaterThanOrEqual(click.before);
      expect(kept.startedAt!, context).toBeLessThanOrEqual(click.after);
      expect(after, context).toEqual(startedAt(before, target.id, kept.startedAt!));
      outcomes.push(`${delay} ms: kept`);

      // On screen: running, with the time counted from the click.
      const shown = await waitFor("the running row", () =>
        again.driver!.execute<{ time: string; now: number } | false>(
          `const pause = document.querySelector('[aria-label="Pause timer for ' + arguments[0] + '"]');
             const row = pause?.closest('[data-slot="task-row"]');
             const time = row?.querySelector('[data-slot="task-time"]')?.textContent;
             return time ? { time, now: Date.now() } : false;`,
          [target.name],
        ),
      );
      const [h, m, s] = shown.time.split(":").map(Number);
      const expected = kept.totalFocusTime + Math.floor((shown.now - kept.startedAt!) / 1000);
      expect(Math.abs(h! * 3600 + m! * 60 + s! - expected), context).toBeLessThanOrEqual(1);
    } else {
      expect(delay, `${context}: the start was lost (${outcomes.join(", ")})`).toBeLessThan(
        DURABLE_AFTER_MS,
      );
      expect(after, context).toEqual(before);
      outcomes.push(`${delay} ms: lost`);
    }
    await endProgram(again);
  }
  console.log(`killed mid-timer: ${outcomes.join(", ")}`);
}, 300_000);
