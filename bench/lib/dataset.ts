// Task lists for measuring.
// The shape the page stores under "norva-tasks", from the page's own declaration.
import type { Task as StoredTask } from "../../page/store/task";
export type { StoredTask };

const DAY_MS = 86_400_000;

export function dateKey(ms: number): string {
  const d = new Date(ms);
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** A small deterministic generator, so every run measures the same list. */
function random(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

/**
 * `count` tasks spread evenly over the `days` days ending today (local time), two thirds of the
 * past ones completed, each with one to three finished focus runs; none running.
 */
export function makeTasks(count: number, days: number, now: number, seed = 7): StoredTask[] {
  const next = random(seed);
  const tasks: StoredTask[] = [];
  for (let i = 0; i < count; i++) {
    const dayOffset = Math.floor(((count - 1 - i) * days) / count);
    const dayStart = new Date(now - dayOffset * DAY_MS).setHours(9, 0, 0, 0);
    const intervals = [];
    let cursor = dayStart + Math.floor(next() * 4) * 3_600_000;
    const runs = 1 + Math.floor(next() * 3);
    for (let r = 0; r < runs; r++) {
      const length = 300_000 + Math.floor(next() * 2_400_000);
      if (cursor + length > now) break;
      intervals.push({ start: cursor, end: cursor + length });
      cursor += length + 600_000;
    }
    const total = intervals.reduce((sum, run) => sum + Math.floor((run.end - run.start) / 1000), 0);
    tasks.push({
      id: `bench-${i}`,
      name: `Task ${i + 1}`,
      date: dateKey(dayStart),
      completed: dayOffset > 0 && next() < 0.66,
      totalFocusTime: total,
      isRunning: false,
      startedAt: null,
      focusIntervals: intervals,
    });
  }
  return tasks;
}
