// The peers with a timer running, under the same desktop as Norva and the floor: start to their
// window shown, memory at 10 s and after the soak, CPU with the window shown and minimised.
// Their figures join the desktop rows of the same names as columns of their own.
import { spawn } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";
import { afterAll, beforeAll, test } from "vitest";
import { startDesktop, type Desktop } from "./lib/desktop";
import { ownProcesses, PEERS, type PeerSpec } from "./lib/peers";
import { cpuPercent, pidsPss, treeCpu } from "./lib/procs";
import { knob, saveFigures } from "./lib/results";
import { rowNames } from "./lib/rows";

const START_RUNS = knob("NORVA_BENCH_RUNS", 7);
const CPU_RUNS = knob("NORVA_BENCH_CPU_RUNS", 3);
const CPU_SECONDS = knob("NORVA_BENCH_CPU_SECONDS", 60);
const SOAK_MINUTES = knob("NORVA_BENCH_SOAK_MINUTES", 10);
const SETTLE_MS = 3000;
const TASK = "Bench task";

let desktop: Desktop;
let env: NodeJS.ProcessEnv;

beforeAll(async () => {
  desktop = await startDesktop(160);
  env = { ...process.env, DISPLAY: desktop.display };
});

afterAll(async () => {
  await desktop?.stop();
});

/** Every process of the peer: CPU seconds by pid, and memory summed once per process. */
function cpuOf(peer: PeerSpec) {
  const all = new Map<number, number>();
  for (const pid of ownProcesses(peer.owns)) for (const [p, s] of treeCpu(pid)) all.set(p, s);
  return all;
}
const pssOf = (peer: PeerSpec) => pidsPss(ownProcesses(peer.owns));

async function stopAll(peer: PeerSpec) {
  for (let tries = 0; tries < 50; tries++) {
    const pids = ownProcesses(peer.owns);
    if (pids.length === 0) return;
    for (const pid of pids) {
      try {
        process.kill(pid, tries < 25 ? "SIGTERM" : "SIGKILL");
      } catch {
        // gone meanwhile
      }
    }
    await sleep(100);
  }
}

async function mainWindow(peer: PeerSpec) {
  const found = await desktop.x("xdotool", ["search", ...peer.window]).catch(() => "");
  return found.trim().split(/\s+/).filter(Boolean).at(-1);
}

/** Starts the peer; resolves with the milliseconds until its window was shown. */
async function start(peer: PeerSpec) {
  await stopAll(peer);
  const spawnedAt = Date.now();
  spawn(peer.command, peer.args, { env, stdio: "ignore", detached: true }).unref();
  for (;;) {
    if (await mainWindow(peer)) return Date.now() - spawnedAt;
    if (Date.now() - spawnedAt > 60_000) throw new Error(`${peer.name} showed no window`);
    await sleep(20);
  }
}

/** The timer started, once the peer's service answers (it may come up after the window). */
async function startTimer(peer: PeerSpec) {
  for (let tries = 0; ; tries++) {
    try {
      return await peer.startTimer(env, TASK);
    } catch (error) {
      if (tries >= 50) throw error;
      await sleep(200);
    }
  }
}

async function cpuOver(peer: PeerSpec, seconds: number) {
  const before = cpuOf(peer);
  await sleep(seconds * 1000);
  return cpuPercent(before, cpuOf(peer), seconds);
}

test("the peers with a timer running", async () => {
  const rows = rowNames(CPU_SECONDS, SOAK_MINUTES);
  const peers: Record<string, Record<string, number[]>> = {};
  const keep = (row: string, peer: PeerSpec, value: number) =>
    ((peers[row] ??= {})[peer.name] ??= []).push(value);
  // Kept after each phase, so a late failure leaves what was measured before it.
  const save = () => saveFigures("peers", [], { peers });

  for (const peer of PEERS) {
    for (let run = 0; run < START_RUNS; run++) {
      keep(rows.start, peer, await start(peer));
      await sleep(10_000);
      keep(rows.pss, peer, pssOf(peer));
      await stopAll(peer);
    }
    save();
    for (let run = 0; run < CPU_RUNS; run++) {
      await start(peer);
      await startTimer(peer);
      await sleep(SETTLE_MS);
      keep(rows.cpuTicking, peer, await cpuOver(peer, CPU_SECONDS));
      const window = await mainWindow(peer);
      if (window) await desktop.x("xdotool", ["windowminimize", "--sync", window]);
      await sleep(SETTLE_MS);
      keep(rows.cpuHidden, peer, await cpuOver(peer, CPU_SECONDS));
      await stopAll(peer);
      save();
    }
    await start(peer);
    await startTimer(peer);
    await sleep(SOAK_MINUTES * 60_000);
    keep(rows.soak, peer, pssOf(peer));
    await stopAll(peer);
    save();
  }
}, 0);
