// Sync that is on and has nothing to do should cost nothing: Norva's CPU over a minute with no
// timer running, with sync on (a folder holding three other devices' three months of heavy use)
// and with sync off, started alternately on one desktop.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { afterAll, beforeAll, test } from "vitest";
import { encodeOpLine } from "../page/store/sync/ops";
import { startDesktop, type Desktop } from "./lib/desktop";
import { cpuPercent, treeCpu } from "./lib/procs";
import { launch, makeHome, NORVA, quit } from "./lib/program";
import { knob, saveFigures } from "./lib/results";
import type { Figure } from "./lib/table";
import { makeWorkload } from "./sync-merge/workload";

const RUNS = knob("NORVA_BENCH_CPU_RUNS", 3);
const CPU_SECONDS = knob("NORVA_BENCH_CPU_SECONDS", 60);
const DAYS = 90;
const SETTLE_MS = 5000;

let desktop: Desktop;
let folder = "";
const homes = { on: makeHome("sync-on"), off: makeHome("sync-off") };

beforeAll(async () => {
  desktop = await startDesktop();
  folder = mkdtempSync(join(tmpdir(), "norva-bench-sync-"));
  // Ending yesterday: every session over, so no timer runs and the list is idle.
  for (const [device, ops] of makeWorkload(Date.now() - 86_400_000, DAYS)) {
    const dir = join(folder, "norva", `other-${device}`);
    mkdirSync(dir, { recursive: true });
    const mine = ops.map((op) => ({ ...op, device: `other-${device}` }));
    writeFileSync(join(dir, "journal-1.jsonl"), mine.map(encodeOpLine).join(""));
    writeFileSync(join(dir, "device.json"), JSON.stringify({ name: device, machine: device }));
  }
  // Sync is turned on as the page keeps it: the folder in its storage, read at the next start.
  const first = await launch(NORVA, desktop.display, homes.on.env);
  await first.drawnAfter("main");
  await first.evaluate(
    "main",
    `localStorage.setItem("norva-sync-folder", ${JSON.stringify(folder)});`,
  );
  await sleep(2000); // local storage reaches the disk shortly after a write
  await quit(NORVA, first);
}, 300_000);

afterAll(async () => {
  await desktop?.stop();
  for (const home of Object.values(homes)) home.remove();
  rmSync(folder, { recursive: true, force: true });
});

/** Whether the page has merged the folder: the other devices' tasks are in its list. */
const merged = `(JSON.parse(localStorage.getItem("norva-tasks") ?? "[]").length > 100)`;

test("CPU with sync on and nothing changing", async () => {
  const samples = { on: [] as number[], off: [] as number[] };
  for (let run = 0; run < RUNS; run++) {
    for (const state of run % 2 ? (["on", "off"] as const) : (["off", "on"] as const)) {
      const running = await launch(NORVA, desktop.display, homes[state].env);
      await running.drawnAfter("main");
      if (state === "on") {
        await running.evaluate(
          "main",
          `for (let i = 0; i < 600 && !${merged}; i++) await new Promise((r) => setTimeout(r, 100));
           if (!${merged}) throw new Error("the sync folder was not merged");`,
        );
      }
      await sleep(SETTLE_MS);
      const before = treeCpu(running.pid);
      await sleep(CPU_SECONDS * 1000);
      samples[state].push(cpuPercent(before, treeCpu(running.pid), CPU_SECONDS));
      await quit(NORVA, running);
    }
  }
  const figures: Figure[] = [
    {
      name: `CPU, ${CPU_SECONDS} s idle, sync on with 3 devices' ${DAYS} days in the folder`,
      unit: "% core",
      norva: samples.on,
      note: "nothing changes in the folder: the same as sync off",
    },
    { name: `CPU, ${CPU_SECONDS} s idle, sync off`, unit: "% core", norva: samples.off },
  ];
  saveFigures("sync-idle", figures, samples);
});
