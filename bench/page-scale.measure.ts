// The page at scale in Chromium: 10,000 tasks over 365 days with a timer running, and the main
// thread's work for one tick with the Tasks view open and with Analytics on a 90-day range.
import type { CDPSession, Page } from "playwright-core";
import { afterAll, beforeAll, test } from "vitest";
import { startSession, type Session } from "../e2e/browser/harness";
import { dateKey, makeTasks } from "./lib/dataset";
import { knob, saveFigures } from "./lib/results";
import { median, type Figure } from "./lib/table";

const TASKS = knob("NORVA_BENCH_SCALE_TASKS", 10_000);
const TICKS = knob("NORVA_BENCH_SCALE_TICKS", 10);
const NOW = Date.now();

interface TraceEvent {
  name: string;
  cat: string;
  ph: string;
  ts: number;
  dur?: number;
  pid: number;
  tid: number;
  args?: { name?: string; data?: Record<string, unknown> };
}

let session: Session;
let page: Page;

beforeAll(async () => {
  const tasks = makeTasks(TASKS, 365, NOW);
  // Today's last task has been running for ten minutes, so the store ticks.
  const running = tasks.findLast((t) => t.date === dateKey(NOW) && !t.completed)!;
  Object.assign(running, { isRunning: true, startedAt: NOW - 600_000 });
  session = await startSession({
    initScript: `if (!localStorage.getItem("norva-tasks"))
      localStorage.setItem("norva-tasks", ${JSON.stringify(JSON.stringify(tasks))});`,
  });
  page = await session.open("/");
  await page.getByRole("list", { name: "Pending tasks" }).waitFor();
});

afterAll(async () => {
  await session?.close();
});

async function trace(cdp: CDPSession, seconds: number): Promise<TraceEvent[]> {
  const events: TraceEvent[] = [];
  const onData = ({ value }: { value: object[] }) => {
    events.push(...(value as TraceEvent[]));
  };
  cdp.on("Tracing.dataCollected", onData);
  await cdp.send("Tracing.start", {
    traceConfig: {
      includedCategories: [
        "toplevel",
        "devtools.timeline",
        "disabled-by-default-devtools.timeline",
      ],
    },
    transferMode: "ReportEvents",
  });
  await page.waitForTimeout(seconds * 1000);
  const complete = new Promise((done) => cdp.once("Tracing.tracingComplete", done));
  await cdp.send("Tracing.end");
  await complete;
  cdp.off("Tracing.dataCollected", onData);
  return events;
}

/**
 * Main-thread work per tick: from each firing of the one-second timer until the next, the time
 * the renderer's main thread spent in top-level tasks, and where it went.
 */
function ticksOf(events: TraceEvent[]) {
  // Each renderer has a main thread; the page's is the busy one.
  const mains = events
    .filter((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain")
    .map((t) => events.filter((e) => e.pid === t.pid && e.tid === t.tid));
  const onMain = mains.sort((a, b) => b.length - a.length)[0];
  if (!onMain) throw new Error("no renderer main thread in the trace");
  const fires = onMain.filter((e) => e.name === "TimerFire").map((e) => e.ts);
  const tasks = onMain.filter((e) => e.ph === "X" && e.cat.includes("toplevel") && e.dur);
  const kinds = [
    "FunctionCall",
    "UpdateLayoutTree",
    "Layout",
    "Paint",
    "PrePaint",
    "Layerize",
    "Commit",
  ];
  const ticks = [];
  for (let i = 0; i + 1 < fires.length; i++) {
    const [from, to] = [fires[i]!, fires[i + 1]!];
    if (to - from < 500_000) continue; // another timer; the store's fires once a second
    const inWindow = (e: TraceEvent) => e.ts >= from - 1 && e.ts < to;
    const busy = tasks.filter(inWindow).reduce((sum, e) => sum + e.dur!, 0) / 1000;
    const by: Record<string, number> = {};
    for (const e of onMain.filter((e) => e.ph === "X" && kinds.includes(e.name) && inWindow(e))) {
      by[e.name] = (by[e.name] ?? 0) + e.dur! / 1000;
    }
    ticks.push({ busyMs: busy, by });
  }
  if (ticks.length === 0) {
    const names: Record<string, number> = {};
    for (const e of onMain) names[e.name] = (names[e.name] ?? 0) + 1;
    throw new Error(
      `the timer never fired during the trace: ${JSON.stringify(names)} fires=${fires.length}`,
    );
  }
  return ticks;
}

interface ProfileNode {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number };
  hitCount?: number;
}

/** Where the page's script time goes: the functions with the most self time in a CPU profile. */
async function profile(cdp: CDPSession, seconds: number) {
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
  await cdp.send("Profiler.start");
  await page.waitForTimeout(seconds * 1000);
  const { profile } = (await cdp.send("Profiler.stop")) as unknown as {
    profile: { nodes: ProfileNode[]; samples: number[]; timeDeltas: number[] };
  };
  const selfMs = new Map<string, number>();
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  profile.samples.forEach((id, i) => {
    const frame = byId.get(id)!.callFrame;
    const file = frame.url.split("/").pop() ?? "";
    const key = `${frame.functionName || "(anonymous)"} ${file}:${frame.lineNumber + 1}`;
    selfMs.set(key, (selfMs.get(key) ?? 0) + (profile.timeDeltas[i + 1] ?? 0) / 1000);
  });
  const perSecond = (ms: number) => Math.round((ms / seconds) * 10) / 10;
  return [...selfMs]
    .filter(([key]) => !key.startsWith("(idle)") && !key.startsWith("(program)"))
    .sort((a, b) => b[1] - a[1])
    .slice(0, 25)
    .map(([key, ms]) => `${perSecond(ms)} ms/s  ${key}`);
}

async function measureTicks(label: string) {
  const cdp = await page.context().newCDPSession(page);
  await page.waitForTimeout(1500);
  const ticks = ticksOf(await trace(cdp, TICKS + 1));
  const hot = process.env.NORVA_BENCH_PROFILE === "1" ? await profile(cdp, 5) : [];
  await cdp.detach();
  return { label, ticks, hot };
}

async function openNinetyDays() {
  await page.getByRole("tab", { name: "Analytics" }).click();
  await page.getByRole("tab", { name: "Overall Analytics" }).click();
  await page.getByRole("button", { name: "Custom Range" }).click();
  await page
    .locator('section[aria-label="Overall Analytics"] button[aria-haspopup]')
    .first()
    .click();
  const start = dateKey(NOW - 89 * 86_400_000);
  const day = page.locator(`[data-day="${start}"] button`);
  for (let i = 0; i < 4 && !(await day.isVisible()); i++) {
    await page.getByRole("button", { name: "Previous month" }).click();
  }
  await day.click();
  await page.keyboard.press("Escape");
  await page
    .getByText(/Total Time/)
    .first()
    .waitFor();
}

test("one tick at 10,000 tasks", async () => {
  const tasksView = await measureTicks("Tasks view");
  await openNinetyDays();
  const analytics = await measureTicks("Analytics, 90 days");
  const figure = (m: typeof tasksView): Figure => ({
    name: `Tick at ${TASKS.toLocaleString("en-US")} tasks, ${m.label} (main-thread work)`,
    unit: "ms",
    norva: m.ticks.map((t) => t.busyMs),
    target: { kind: "max", limit: 16, text: "< 16 ms" },
  });
  const breakdown = (m: typeof tasksView) =>
    Object.fromEntries(
      Object.keys(m.ticks[0]!.by).map((k) => [k, median(m.ticks.map((t) => t.by[k] ?? 0))]),
    );
  saveFigures("page-scale", [figure(tasksView), figure(analytics)], {
    tasksView: { ...tasksView, medianBreakdown: breakdown(tasksView) },
    analytics: { ...analytics, medianBreakdown: breakdown(analytics) },
  });
});
