// One merge in a process of its own, so its memory is its own: prints the time it took, the
// peak resident memory over the process's resting size, and the tasks merged.
//   node --import jiti/register bench/sync-merge/merge-once.ts <candidate> <dir> <journals|snapshots>
import { CANDIDATES, mergeFiles, type Candidate } from "./candidates";

const [candidate, dir, from] = process.argv.slice(2);
if (
  !CANDIDATES.includes(candidate as Candidate) ||
  !dir ||
  (from !== "journals" && from !== "snapshots")
) {
  console.error("usage: merge-once.ts <candidate> <dir> <journals|snapshots>");
  process.exit(2);
}
const restingKb = process.resourceUsage().maxRSS;
const started = performance.now();
const tasks = mergeFiles(candidate as Candidate, dir, from);
const ms = performance.now() - started;
const peakKb = process.resourceUsage().maxRSS;
console.log(JSON.stringify({ ms, peakMb: (peakKb - restingKb) / 1024, tasks }));
