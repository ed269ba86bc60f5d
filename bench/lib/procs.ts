// What the kernel says a program costs: its process tree, proportional memory and CPU time.
import { readdirSync, readFileSync } from "node:fs";

const TICKS_PER_SECOND = 100; // USER_HZ on Linux

interface Stat {
  pid: number;
  ppid: number;
  comm: string;
  cpuTicks: number;
}

function readStat(pid: number): Stat | undefined {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, "utf8");
    // comm is in parentheses and may hold spaces; the fields after it are fixed.
    const close = text.lastIndexOf(")");
    const fields = text.slice(close + 2).split(" ");
    return {
      pid,
      ppid: Number(fields[1]),
      comm: text.slice(text.indexOf("(") + 1, close),
      cpuTicks: Number(fields[11]) + Number(fields[12]),
    };
  } catch {
    return undefined; // gone meanwhile
  }
}

/** The process and all its descendants (WebKit's web and network processes among them). */
export function processTree(root: number): Stat[] {
  const all = readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .map((name) => readStat(Number(name)))
    .filter((s): s is Stat => s !== undefined);
  const tree: Stat[] = [];
  const wanted = new Set([root]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const s of all) {
      if (!wanted.has(s.pid) && wanted.has(s.ppid)) {
        wanted.add(s.pid);
        grew = true;
      }
    }
  }
  for (const s of all) if (wanted.has(s.pid)) tree.push(s);
  return tree;
}

function pssKiB(pid: number): number {
  try {
    const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

/** Proportional set size of the whole tree, in MiB, with each process's share. */
export function treePss(root: number): { totalMiB: number; byProcess: Record<string, number> } {
  const byProcess: Record<string, number> = {};
  let total = 0;
  for (const s of processTree(root)) {
    const kib = pssKiB(s.pid);
    total += kib;
    byProcess[s.comm] = (byProcess[s.comm] ?? 0) + kib / 1024;
  }
  return { totalMiB: total / 1024, byProcess };
}

/** Proportional set size of exactly these processes (no descendants), in MiB. */
export function pidsPss(pids: Iterable<number>): number {
  let total = 0;
  for (const pid of new Set(pids)) total += pssKiB(pid);
  return total / 1024;
}

/** CPU seconds the tree has used so far, keyed by pid so exited children are not lost. */
export function treeCpu(root: number): Map<number, number> {
  return new Map(processTree(root).map((s) => [s.pid, s.cpuTicks / TICKS_PER_SECOND]));
}

/** Share of one core used between two `treeCpu` readings `seconds` apart, in percent. */
export function cpuPercent(
  before: Map<number, number>,
  after: Map<number, number>,
  seconds: number,
) {
  let used = 0;
  for (const [pid, cpu] of after) used += cpu - (before.get(pid) ?? 0);
  return (100 * used) / seconds;
}
