// Sync at scale: three devices' two years of heavy use (about 200k changes) merged into the list,
// from their journals and from their snapshots, each merge in a process of its own (time, peak
// memory); and the bytes the journals and snapshots take on disk. NORVA_BENCH_SYNC_CANDIDATES=all
// (or "automerge,yjs,loro", some of them) measures the CRDT libraries it was chosen against too;
// NORVA_BENCH_SYNC_DAYS shortens the two years (Automerge's recording of them takes long).
import { execFileSync } from "node:child_process";
import { mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { test } from "vitest";
import { REPO } from "./lib/program";
import { knob, saveFigures } from "./lib/results";
import type { Figure } from "./lib/table";
import { makeWorkload } from "./sync-merge/workload";
import { CANDIDATES, sizes, writeFiles, type Candidate } from "./sync-merge/candidates";
import { createHlc } from "../page/store/sync/hlc";
import { createJournal } from "../page/store/sync/journal";

const RUNS = knob("NORVA_BENCH_SYNC_RUNS", 3);
const DAYS = knob("NORVA_BENCH_SYNC_DAYS", 730);
/** "all", or some of them by name ("yjs,loro"): the libraries measured besides our journal. */
const CHOSEN = (process.env.NORVA_BENCH_SYNC_CANDIDATES ?? "").split(",");
const MEASURED = CANDIDATES.filter(
  (candidate) => candidate === "journal" || CHOSEN.includes("all") || CHOSEN.includes(candidate),
);
const WORK = join(REPO, "build/bench/sync-merge");

/** Longest one merge may take; one that takes longer is shown as "–" (the limit is in details). */
const MERGE_LIMIT_MS = knob("NORVA_BENCH_SYNC_LIMIT_MS", 180_000);

interface Merged {
  ms: number;
  peakMb: number;
  tasks: number;
  overLimitMs?: number;
}

function mergeOnce(candidate: Candidate, dir: string, from: "journals" | "snapshots"): Merged {
  const script = join(REPO, "bench/sync-merge/merge-once.ts");
  try {
    const out = execFileSync(
      process.execPath,
      ["--import", "jiti/register", script, candidate, dir, from],
      {
        cwd: REPO,
        encoding: "utf8",
        maxBuffer: 1 << 20,
        timeout: MERGE_LIMIT_MS,
        killSignal: "SIGKILL",
      },
    );
    return JSON.parse(out.trim().split("\n").pop()!) as Merged;
  } catch {
    return { ms: NaN, peakMb: NaN, tasks: NaN, overLimitMs: MERGE_LIMIT_MS };
  }
}

test("sync merge at scale", () => {
  const perDevice = makeWorkload(Date.now(), DAYS);
  const changes = [...perDevice.values()].reduce((n, ops) => n + ops.length, 0);
  const label = `${Math.round(changes / 1000)}k changes`;
  const figures: Figure[] = [];
  const details: Record<string, unknown> = { changes, days: DAYS };

  for (const candidate of MEASURED) {
    const dir = join(WORK, candidate);
    rmSync(dir, { recursive: true, force: true });
    mkdirSync(dir, { recursive: true });
    const writing = performance.now();
    writeFiles(candidate, perDevice, dir);
    const writeMs = performance.now() - writing;
    const bytes = sizes(dir);
    const runs = {
      journals: [] as Merged[],
      snapshots: [] as Merged[],
    };
    // The libraries are measured once: their merges of many small updates take minutes.
    for (let i = 0; i < (candidate === "journal" ? RUNS : 1); i++) {
      runs.journals.push(mergeOnce(candidate, dir, "journals"));
      runs.snapshots.push(mergeOnce(candidate, dir, "snapshots"));
    }
    details[candidate] = { bytes, writeMs, runs };
    const name = candidate === "journal" ? "Sync" : `Sync candidate ${candidate}`;
    figures.push(
      {
        name: `${name}: merge of 3 devices' 2 years (${label}) from journals`,
        unit: "ms",
        norva: runs.journals.map((r) => r.ms),
      },
      {
        name: `${name}: the same from snapshots`,
        unit: "ms",
        norva: runs.snapshots.map((r) => r.ms),
      },
      {
        name: `${name}: peak memory of that merge, from journals`,
        unit: "MB",
        norva: runs.journals.map((r) => r.peakMb),
      },
      {
        name: `${name}: journal bytes per day of heavy use (3 devices)`,
        unit: "KB",
        norva: [bytes.journals / DAYS / 1024],
      },
      {
        name: `${name}: snapshots of 2 years (3 devices)`,
        unit: "MB",
        norva: [bytes.snapshots / 1024 / 1024],
      },
    );
    // Kept as each is measured: a later library's long run does not lose the earlier figures.
    saveFigures("sync-merge", figures, details);
  }
  // A click on a device holding all of it: recorded without merging everything again.
  const now = Date.now();
  const journal = createJournal(
    "laptop",
    createHlc(() => now),
    () => now,
  );
  journal.receive([...perDevice.values()].flat());
  const task = journal.merge(now).tasks.at(-1)!;
  const clicks: number[] = [];
  for (let i = 0; i < 20; i++) {
    const started = performance.now();
    journal.record({ kind: i % 2 ? "stop" : "start", id: task.id, at: now });
    clicks.push(performance.now() - started);
  }
  figures.push({
    name: `Sync: recording one Play or Pause with ${label} held`,
    unit: "ms",
    norva: clicks,
  });
  saveFigures("sync-merge", figures, details);
});
