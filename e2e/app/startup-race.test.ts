// The first Play, clicked the moment the main window shows its list, is not undone by the start-up
// of the other window: the popup's page loads the same list at about the same time, and a write
// of what it loaded must never land over the click.
import { afterAll, afterEach, beforeAll, expect, it } from "vitest";
import {
  killEverything,
  sleep,
  startApp,
  startDesktop,
  type Desktop,
  type RunningApp,
} from "./harness";
import { endProgram, todayKey, writeStoredTasks, type StoredTask } from "./resilience-fixtures";

const STARTS = 20;
// Both pages have loaded and saved whatever they save at start well within this.
const SETTLE_MS = 3000;
const NAMES = ["Alpha", "Beta", "Gamma"];
const SEED: StoredTask[] = NAMES.map((name, i) => ({
  id: `race-${i}`,
  name,
  date: todayKey(),
  completed: false,
  totalFocusTime: 30 * i,
  isRunning: false,
  startedAt: null,
  focusIntervals: [],
}));

let desktop: Desktop;
let app: RunningApp | undefined;

beforeAll(async () => {
  desktop = await startDesktop();
});

afterEach(async () => {
  if (app) await endProgram(app).catch(() => undefined);
  app = undefined;
});

afterAll(async () => {
  await desktop?.close();
  await killEverything();
});

it(`keeps the first Play clicked as the list shows, over ${STARTS} starts`, async () => {
  const undone: string[] = [];
  for (let round = 0; round < STARTS; round++) {
    // Written while Norva is stopped: every start begins with no timer running.
    writeStoredTasks(desktop, SEED);
    app = await startApp(desktop, { automation: true });
    const target = NAMES[round % NAMES.length]!;
    // Clicked from inside the page, on the first frame that has the button.
    const clickedAt = await app.driver!.executeAsync<number>(
      `const done = arguments[arguments.length - 1];
       const selector = '[aria-label="Play timer for ' + arguments[0] + '"]';
       const attempt = () => {
         const play = document.querySelector(selector);
         if (play) { play.click(); done(Date.now()); } else requestAnimationFrame(attempt);
       };
       attempt();`,
      [target],
    );
    await sleep(SETTLE_MS);
    const seen = await app.driver!.execute<{ stored: StoredTask[]; pausable: boolean }>(
      `return {
         stored: JSON.parse(localStorage.getItem("norva-tasks") ?? "[]"),
         pausable: document.querySelector('[aria-label="Pause timer for ' + arguments[0] + '"]') !== null,
       };`,
      [target],
    );
    const task = seen.stored.find((t) => t.name === target);
    const kept = task?.isRunning === true && (task.startedAt ?? 0) >= clickedAt - 1000;
    if (!kept || !seen.pausable) {
      undone.push(
        `start ${round + 1} (${target}): stored running=${task?.isRunning}, shown running=${seen.pausable}`,
      );
    }
    await endProgram(app);
    app = undefined;
  }
  expect(undone, `${undone.length} of ${STARTS} first clicks undone`).toEqual([]);
}, 600_000);
