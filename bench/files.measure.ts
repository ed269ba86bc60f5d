// Norva's file work against its main loop: Restore… opened (list_backups) over 26 backups of
// 5 MB each, and how long the host's main loop (tray clicks, both pages' commands, the title)
// is kept waiting meanwhile, seen as the longest round trip of a cheap command sent during it.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { dateKey, makeTasks } from "./lib/dataset";
import { startDesktop, type Desktop } from "./lib/desktop";
import { launch, makeHome, NORVA, type ProgramSpec } from "./lib/program";
import { knob, saveFigures } from "./lib/results";

const RUNS = knob("NORVA_BENCH_RUNS", 7);
const BACKUPS = 26;
const BACKUP_BYTES = 5_000_000;

// Any drawn page will do: the home holds no tasks, so the list shows its empty state.
const NORVA_EMPTY: ProgramSpec = {
  ...NORVA,
  drawn: { ...NORVA.drawn, main: `document.querySelector("#root button") !== null` },
};

/** An export of about `bytes` bytes, as the page writes a backup. */
function exportOfSize(bytes: number): string {
  const now = Date.now();
  const sample = JSON.stringify(makeTasks(100, 365, now));
  const count = Math.ceil((bytes / sample.length) * 100);
  return JSON.stringify({
    format: "norva-tasks",
    version: 1,
    exportedAt: new Date(now).toISOString(),
    tasks: makeTasks(count, 365, now),
  });
}

let desktop: Desktop;
const home = makeHome("files");

beforeAll(async () => {
  desktop = await startDesktop();
  // Copies before a Replace, all of today, so the day's own backup at start prunes none.
  const folder = join(home.env.XDG_DATA_HOME, "norva", "backups");
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  const text = exportOfSize(BACKUP_BYTES);
  const today = dateKey(Date.now());
  for (let i = 0; i < BACKUPS; i++) {
    const time = `09${String(i).padStart(2, "0")}00`;
    writeFileSync(join(folder, `tasks-${today}-${time}-replace.json`), text, { mode: 0o600 });
  }
}, 120_000);

afterAll(async () => {
  await desktop?.stop();
  home.remove();
});

// In the main page: the day's backup written first, so the worker is idle; then a listing,
// and the cheap command get_start_copy sent again and again, one after another, until it ends.
const LISTING = `
  const post = (command) => window.webkit.messageHandlers.norva.postMessage({ command, args: {} });
  while (localStorage.getItem("norva-last-backup") === null)
    await new Promise((done) => setTimeout(done, 20));
  const idle = [];
  for (let i = 0; i < 20; i++) {
    const at = performance.now();
    await post("get_start_copy");
    idle.push(performance.now() - at);
  }
  const runs = [];
  for (let run = 0; run < ${RUNS}; run++) {
    const start = performance.now();
    let listed = null;
    const listing = post("list_backups").then((answer) => {
      listed = answer;
      return performance.now();
    });
    const trips = [];
    while (listed === null) {
      const at = performance.now();
      await post("get_start_copy");
      trips.push(performance.now() - at);
    }
    const end = await listing;
    runs.push({
      listMs: end - start,
      longestTripMs: Math.max(...trips),
      trips: trips.length,
      backups: listed.backups.length,
      counted: listed.backups.filter((b) => b.taskCount !== null).length,
    });
  }
  idle.sort((a, b) => a - b);
  return { idleTripMs: idle[idle.length >> 1], runs };`;

interface Listing {
  idleTripMs: number;
  runs: {
    listMs: number;
    longestTripMs: number;
    trips: number;
    backups: number;
    counted: number;
  }[];
}

test("Restore… opened with 26 backups of 5 MB, and the main loop meanwhile", async () => {
  const running = await launch(NORVA_EMPTY, desktop.display, home.env);
  try {
    await running.drawnAfter("main");
    const result = await running.probe.evaluate<Listing>("main", LISTING, 600_000);
    for (const run of result.runs) {
      // The day's own backup is listed too; every one of them is counted.
      expect(run.backups).toBe(BACKUPS + 1);
      expect(run.counted).toBe(BACKUPS + 1);
    }
    saveFigures(
      "files",
      [
        {
          name: `Restore… opened: ${BACKUPS} backups of 5 MB listed (list_backups)`,
          unit: "ms",
          norva: result.runs.map((r) => r.listMs),
        },
        {
          name: "Longest command round trip while they are listed (main loop kept waiting)",
          unit: "ms",
          norva: result.runs.map((r) => r.longestTripMs),
          note: `(idle round trip ${result.idleTripMs.toFixed(1)} ms)`,
        },
      ],
      result,
    );
  } finally {
    await running.kill("SIGTERM");
  }
}, 900_000);
