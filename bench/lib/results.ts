// Each measuring file leaves its figures in build/bench/results; the run prints them together.
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { REPO } from "./program";
import type { Figure } from "./table";

export const RESULTS = join(REPO, "build/bench/results");

export function saveFigures(group: string, figures: Figure[], details: unknown = {}) {
  mkdirSync(RESULTS, { recursive: true });
  writeFileSync(join(RESULTS, `${group}.json`), JSON.stringify({ figures, details }, null, 1));
}

export function loadFigures(order: string[]): Figure[] {
  const files = readdirSync(RESULTS).filter((name) => name.endsWith(".json"));
  files.sort((a, b) => order.indexOf(a) - order.indexOf(b));
  const read = (name: string) =>
    JSON.parse(readFileSync(join(RESULTS, name), "utf8")) as {
      figures: Figure[];
      details?: { peers?: Record<string, Record<string, number[]>> };
    };
  const figures = files.flatMap((name) => read(name).figures);
  // The peers' samples join the rows of the same name.
  const peers = files.includes("peers.json") ? (read("peers.json").details?.peers ?? {}) : {};
  return figures.map((figure) =>
    peers[figure.name] ? { ...figure, peers: peers[figure.name] } : figure,
  );
}

/** Benchmark knobs, from run.sh's flags. */
export function knob(name: string, fallback: number): number {
  const value = Number(process.env[name]);
  return Number.isFinite(value) && process.env[name] !== "" ? value : fallback;
}
