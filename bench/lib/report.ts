// After the measuring files: the table of every figure, printed and kept in build/bench/table.md.
import { existsSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { REPO } from "./program";
import { loadFigures, RESULTS } from "./results";
import { renderTable } from "./table";

export function setup() {
  if (process.env.NORVA_BENCH_KEEP !== "1" && existsSync(RESULTS))
    rmSync(RESULTS, { recursive: true });
}

export function teardown() {
  if (!existsSync(RESULTS)) return;
  const table = renderTable(loadFigures(["desktop.json", "files.json", "page-scale.json"]));
  writeFileSync(join(REPO, "build/bench/table.md"), table + "\n");
}
