// Norva against the floor as whole programs: start, response, memory, CPU and script bytes.
import { setTimeout as sleep } from "node:timers/promises";
import { brotliCompressSync, constants } from "node:zlib";
import { afterAll, beforeAll, test } from "vitest";
import { makeTasks, type StoredTask } from "./lib/dataset";
import { startDesktop, type Desktop } from "./lib/desktop";
import { cpuPercent, processTree, treeCpu, treePss } from "./lib/procs";
import {
  FLOOR,
  launch,
  makeHome,
  NORVA,
  quit,
  type ProgramSpec,
  type Response,
  type Running,
} from "./lib/program";
import type { ViewName } from "./lib/probe-client";
import { knob, saveFigures } from "./lib/results";
import { rowNames } from "./lib/rows";
import { median, type Figure } from "./lib/table";

const START_RUNS = knob("NORVA_BENCH_RUNS", 7);
const CPU_RUNS = knob("NORVA_BENCH_CPU_RUNS", 3);
const CPU_SECONDS = knob("NORVA_BENCH_CPU_SECONDS", 60);
const SOAK_MINUTES = knob("NORVA_BENCH_SOAK_MINUTES", 10);
const SETTLE_MS = 3000;
// Between the steps of the response rows, so one step's drawing is over before the next starts.
const RESPONSE_PAUSE_MS = 1000;

// A working user's list: eight tasks today, five a day over the last month.
const NOW = Date.now();
const TODAY = makeTasks(8, 1, NOW, 1).map((t, i) => ({
  ...t,
  id: `today-${i}`,
  name: `Today ${i + 1}`,
}));
const HISTORY = makeTasks(150, 31, NOW - 86_400_000, 2);
const SEED: StoredTask[] = [...HISTORY, ...TODAY.map((t) => ({ ...t, completed: false }))];
const TIMED = SEED.at(-1)!.name;

let desktop: Desktop;
const homes = new Map<string, ReturnType<typeof makeHome>>();

beforeAll(async () => {
  desktop = await startDesktop();
  for (const program of [FLOOR, NORVA]) homes.set(program.name, makeHome(program.name));
  // Norva's first start stores the seeded list; later starts read it like a returning user's.
  const norva = await launch(NORVA, desktop.display, homes.get(NORVA.name)!.env);
  await norva.drawnAfter("main").catch(() => undefined);
  await norva.evaluate(
    "main",
    `localStorage.setItem("norva-tasks", ${JSON.stringify(JSON.stringify(SEED))});`,
  );
  await sleep(2000); // localStorage reaches the disk shortly after a write
  await quit(NORVA, norva);
  // The first program on a fresh session bus pays for starting its services; not the floor's cost.
  await quit(FLOOR, (await start(FLOOR)).running);
}, 120_000);

afterAll(async () => {
  await desktop?.stop();
  for (const home of homes.values()) home.remove();
});

async function start(program: ProgramSpec) {
  const running = await launch(program, desktop.display, homes.get(program.name)!.env);
  const main = await running.drawnAfter("main");
  await running.drawnAfter("popup");
  return { running, startMs: main.ms, late: main.late };
}

/** Starts or stops the ticking: Norva through its real play/pause button, the floor by script. */
async function setTicking(program: ProgramSpec, running: Running, on: boolean) {
  if (program === FLOOR) {
    // The floor ticks from its start; starting it again only resumes after a stop.
    const call = on ? "floorStartTicking" : "floorStopTicking";
    for (const view of ["main", "popup"] as ViewName[]) {
      await running.evaluate(view, `window.${call}(); return null;`);
    }
    return;
  }
  const label = `${on ? "Play" : "Pause"} timer for ${TIMED}`;
  // The row may still be entering when the list first shows; wait for its button.
  await running.evaluate(
    "main",
    `const selector = ${JSON.stringify(`[aria-label="${label}"]`)};
     for (let waited = 0; !document.querySelector(selector); waited += 50) {
       if (waited > 10000) {
         const shown = [...document.querySelectorAll("[aria-label]")].map((e) => e.getAttribute("aria-label"));
         throw new Error("no button " + selector + "; labels: " + shown.join(" | "));
       }
       await new Promise((done) => setTimeout(done, 50));
     }
     document.querySelector(selector).click();
     return null;`,
  );
}

/** Clicks a tab of the main page by its text, as a user's click would reach it. */
const clickTab = (name: string) => `
  const tab = [...document.querySelectorAll('[role="tab"]')].find(
    (t) => t.textContent.trim() === ${JSON.stringify(name)});
  if (!tab) throw new Error("no tab " + ${JSON.stringify(name)});
  tab.click();
  return null;`;

// The Analytics section's first figures: today's utilisation beside the stat tiles.
const ANALYTICS_DRAWN = `document.querySelector('[data-figure="utilization"]') !== null`;

/** From the click on the Analytics tab until its figures are drawn; Norva only. */
async function firstAnalyticsOpen(running: Running) {
  const response = await running.responseTime(
    "main",
    () => running.evaluate("main", clickTab("Analytics")),
    ANALYTICS_DRAWN,
  );
  // Back to the usual screen, which the responses after this one show.
  await running.evaluate("main", clickTab("Tasks"));
  await running.drawnAfter("main");
  return response;
}

/**
 * With the main window hidden (the all-day state): the popup brought up, then the main window
 * from it. Norva through a real click on its tray icon and its popup's "Open Full App" button;
 * the floor by showing its already-loaded windows through the probe.
 */
async function responses(program: ProgramSpec, running: Running) {
  await running.setWindow("main", "hide");
  await sleep(RESPONSE_PAUSE_MS);
  let popup: Response;
  if (program === NORVA) {
    await desktop.moveTo(await desktop.trayIcon(running.pid));
    popup = await running.responseTime("popup", () => desktop.click());
  } else {
    popup = await running.responseTime("popup", () => running.setWindow("popup", "show"));
  }
  await sleep(RESPONSE_PAUSE_MS);
  let main: Response;
  if (program === NORVA) {
    main = await running.responseTime("main", () =>
      running.evaluate(
        "popup",
        `const open = [...document.querySelectorAll("button")].find(
           (b) => b.textContent.trim() === "Open Full App");
         if (!open) throw new Error("no Open Full App button");
         open.click();
         return null;`,
      ),
    );
  } else {
    // Norva's command hides the popup before it shows the main window; so does the floor here.
    await running.setWindow("popup", "hide");
    main = await running.responseTime("main", () => running.setWindow("main", "show"));
  }
  await sleep(RESPONSE_PAUSE_MS);
  return { popup, main };
}

const cpuSplit: Record<string, Record<string, number>[]> = {};

async function cpuOver(running: Running, seconds: number, label: string) {
  const before = treeCpu(running.pid);
  await sleep(seconds * 1000);
  (cpuSplit[label] ??= []).push(cpuByProcess(running, before, seconds));
  return cpuPercent(before, treeCpu(running.pid), seconds);
}

/** Bytes of script a window's page loaded, as served to it: external scripts and inline ones. */
async function scriptBytes(running: Running, view: ViewName) {
  const found = await running.evaluate<{ urls: string[]; texts: string[] }>(
    view,
    `const urls = new Set([...document.scripts].map((s) => s.src).filter(Boolean));
     for (const entry of performance.getEntriesByType("resource"))
       if (entry.initiatorType === "script" || /\\.m?js($|\\?)/.test(entry.name)) urls.add(entry.name);
     for (const link of document.querySelectorAll('link[rel="modulepreload"]')) urls.add(link.href);
     const inline = [...document.scripts].filter((s) => !s.src).map((s) => s.text);
     const served = await Promise.all([...urls].map((url) => fetch(url).then((r) => r.text())));
     return { urls: [...urls], texts: [...inline, ...served] };`,
  );
  const all = Buffer.concat(found.texts.map((text) => Buffer.from(text)));
  const brotli = brotliCompressSync(all, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_LGWIN]: 22 },
  });
  return { raw: all.length, brotli: brotli.length, urls: found.urls };
}

/** CPU per process kind, for finding where a difference goes. */
function cpuByProcess(running: Running, before: Map<number, number>, seconds: number) {
  const by: Record<string, number> = {};
  for (const s of processTree(running.pid)) {
    const used = (treeCpu(s.pid).get(s.pid) ?? 0) - (before.get(s.pid) ?? 0);
    by[s.comm] = (by[s.comm] ?? 0) + (100 * used) / seconds;
  }
  return by;
}

test("start, memory, CPU and script bytes, Norva against the floor", async () => {
  const samples = {
    start: { Norva: [] as number[], floor: [] as number[] },
    pss: { Norva: [] as number[], floor: [] as number[] },
    cpuTicking: { Norva: [] as number[], floor: [] as number[] },
    cpuIdle: { Norva: [] as number[], floor: [] as number[] },
    cpuHidden: { Norva: [] as number[], floor: [] as number[] },
    pssHidden: { Norva: [] as number[], floor: [] as number[] },
    // The same start's memory at the end of its shown ticking, beside the hidden figure.
    pssTickingShown: { Norva: [] as number[], floor: [] as number[] },
    trayPopup: { Norva: [] as number[], floor: [] as number[] },
    openMain: { Norva: [] as number[], floor: [] as number[] },
    analytics: [] as number[],
  };
  // Each response's steps (to visible, to content, to frame), for finding where the time goes.
  const responseSplit: Record<string, Response[]> = {};
  const keep = (label: string, response: Response) => {
    (responseSplit[label] ??= []).push(response);
    return response.ms;
  };
  const late: string[] = [];
  const bytes: Record<string, Awaited<ReturnType<typeof scriptBytes>>> = {};
  const pssByProcess: Record<string, Record<string, number>> = {};
  const soak: Record<string, number[]> = {};
  // Kept after each phase, so a late failure leaves what was measured before it.
  const save = () =>
    saveFigures("desktop", figuresOf(samples, soak, bytes), {
      samples,
      soak,
      late,
      bytes,
      pssByProcess,
      cpuSplit,
      responseSplit,
    });

  // Alternate which program goes first, so drift on the machine falls on both alike.
  for (let run = 0; run < START_RUNS; run++) {
    const order = run % 2 ? [NORVA, FLOOR] : [FLOOR, NORVA];
    for (const program of order) {
      const { running, startMs, late: wasLate } = await start(program);
      if (wasLate) late.push(`${program.name} run ${run}`);
      samples.start[program.name as "Norva"].push(startMs);
      // At once, before the code the main window loads in the background 2 s after drawing.
      if (run === 0) bytes[`${program.name} main at start`] = await scriptBytes(running, "main");
      await sleep(SETTLE_MS);
      const pss = treePss(running.pid);
      samples.pss[program.name as "Norva"].push(pss.totalMiB);
      pssByProcess[program.name] = pss.byProcess;
      if (run === 0) {
        for (const view of ["main", "popup"] as ViewName[]) {
          bytes[`${program.name} ${view}`] = await scriptBytes(running, view);
        }
      }
      // After the script bytes, which would otherwise count the Analytics chunk.
      if (program === NORVA) {
        samples.analytics.push(keep("Norva analytics", await firstAnalyticsOpen(running)));
      }
      const response = await responses(program, running);
      samples.trayPopup[program.name as "Norva"].push(
        keep(`${program.name} popup`, response.popup),
      );
      samples.openMain[program.name as "Norva"].push(keep(`${program.name} main`, response.main));
      await quit(program, running);
    }
  }
  save();

  for (let run = 0; run < CPU_RUNS; run++) {
    const order = run % 2 ? [NORVA, FLOOR] : [FLOOR, NORVA];
    for (const program of order) {
      const { running } = await start(program);
      await setTicking(program, running, true);
      await sleep(SETTLE_MS);
      samples.cpuTicking[program.name as "Norva"].push(
        await cpuOver(running, CPU_SECONDS, `${program.name} ticking`),
      );
      samples.pssTickingShown[program.name as "Norva"].push(treePss(running.pid).totalMiB);
      await setTicking(program, running, false);
      await sleep(SETTLE_MS);
      samples.cpuIdle[program.name as "Norva"].push(
        await cpuOver(running, CPU_SECONDS, `${program.name} idle`),
      );
      // The all-day state: a timer running with the main window closed and the popup hidden.
      await setTicking(program, running, true);
      await running.setWindow("main", "hide");
      await sleep(SETTLE_MS);
      samples.cpuHidden[program.name as "Norva"].push(
        await cpuOver(running, CPU_SECONDS, `${program.name} ticking hidden`),
      );
      const hiddenPss = treePss(running.pid);
      samples.pssHidden[program.name as "Norva"].push(hiddenPss.totalMiB);
      pssByProcess[`${program.name} hidden`] = hiddenPss.byProcess;
      // Norva keeps a running timer across a restart; the next start expects it paused.
      await setTicking(program, running, false);
      await quit(program, running);
    }
    save();
  }

  // The soak runs both programs at once: memory, not time, is what it measures. They start one
  // after the other: a window the other program maps meanwhile can cover one still starting,
  // whose page then counts as hidden and never draws the frame its start waits for.
  const soaking: { program: ProgramSpec; running: Running }[] = [];
  for (const program of [FLOOR, NORVA]) {
    const { running } = await start(program);
    soaking.push({ program, running });
  }
  for (const { program, running } of soaking) {
    await setTicking(program, running, true);
    await sleep(SETTLE_MS);
    soak[program.name] = [treePss(running.pid).totalMiB];
  }
  for (let minute = 1; minute <= SOAK_MINUTES; minute++) {
    await sleep(60_000);
    for (const { program, running } of soaking)
      soak[program.name]!.push(treePss(running.pid).totalMiB);
  }
  save();
  for (const { program, running } of soaking) {
    await setTicking(program, running, false);
    await quit(program, running);
  }
}, 0);

type Samples = Record<
  | "start"
  | "pss"
  | "cpuTicking"
  | "cpuIdle"
  | "cpuHidden"
  | "pssHidden"
  | "pssTickingShown"
  | "trayPopup"
  | "openMain",
  { Norva: number[]; floor: number[] }
> & { analytics: number[] };

/** The table's rows from what has been measured so far; a phase not yet run leaves its rows out. */
function figuresOf(
  samples: Samples,
  soak: Record<string, number[]>,
  bytes: Record<string, Awaited<ReturnType<typeof scriptBytes>>>,
): Figure[] {
  const pair = (s: { Norva: number[]; floor: number[] }) => ({ norva: s.Norva, floor: s.floor });
  const rows = rowNames(CPU_SECONDS, SOAK_MINUTES);
  const figures: Figure[] = [
    {
      name: rows.start,
      unit: "ms",
      ...pair(samples.start),
      target: { kind: "ratio", limit: 1.2, text: "≤ 1.2× floor" },
    },
    {
      name: "Tray click → popup drawn",
      unit: "ms",
      ...pair(samples.trayPopup),
      target: { kind: "ratio", limit: 1.2, text: "≤ 1.2× floor" },
    },
    {
      name: "Open Full App → main drawn",
      unit: "ms",
      ...pair(samples.openMain),
      target: { kind: "ratio", limit: 1.2, text: "≤ 1.2× floor" },
    },
    {
      name: "First Analytics open → figures drawn",
      unit: "ms",
      norva: samples.analytics,
      target: { kind: "max", limit: 300, text: "≤ 300 ms" },
    },
    {
      name: rows.pss,
      unit: "MiB",
      ...pair(samples.pss),
      target: { kind: "ratio", limit: 1.15, text: "≤ 1.15× floor" },
    },
    {
      name: rows.soak,
      unit: "MiB",
      norva: soak.Norva?.slice(-1) ?? [],
      floor: soak.floor?.slice(-1) ?? [],
      target: { kind: "ratio", limit: 1.15, text: "≤ 1.15× floor" },
    },
    {
      name: "Memory (PSS), ticking with both windows hidden",
      unit: "MiB",
      ...pair(samples.pssHidden),
      // Not above Norva's own figure with its main window shown.
      target: { kind: "max", limit: median(samples.pss.Norva), text: "≤ shown figure" },
    },
    {
      name: rows.cpuTicking,
      unit: "% core",
      ...pair(samples.cpuTicking),
      target: { kind: "ratio", limit: 1.5, text: "≤ 1.5× floor" },
    },
    {
      name: rows.cpuHidden,
      unit: "% core",
      ...pair(samples.cpuHidden),
      target: { kind: "ratio", limit: 1.1, text: "≤ 1.1× floor" },
    },
    { name: rows.cpuIdle, unit: "% core", ...pair(samples.cpuIdle) },
  ];
  const measured = figures.filter((figure) => figure.norva.length > 0);
  if (!bytes["Norva main"] || !bytes["floor main"]) return measured;
  const mainRaw = bytes["Norva main"].raw;
  const atStart = (name: string) => bytes[`${name} main at start`]!;
  measured.push(
    {
      name: "Script, main window at its first drawing, raw",
      unit: "B",
      norva: [atStart("Norva").raw],
      floor: [atStart("floor").raw],
      target: { kind: "max", limit: 1_011_702, text: "< 1,011,703 B" },
    },
    {
      name: "Script, main window at its first drawing, Brotli",
      unit: "B",
      norva: [atStart("Norva").brotli],
      floor: [atStart("floor").brotli],
    },
  );
  for (const view of ["main", "popup"] as ViewName[]) {
    const norva = bytes[`Norva ${view}`]!;
    const floor = bytes[`floor ${view}`]!;
    measured.push(
      {
        // The main window's figure includes what it loads in the background after drawing.
        name: `Script, ${view} window${view === "main" ? ", all loaded" : ""}, raw`,
        unit: "B",
        norva: [norva.raw],
        floor: [floor.raw],
        ...(view === "popup" && {
          target: { kind: "max", limit: mainRaw / 2, text: "≤ ½ of main's" } as const,
        }),
      },
      {
        name: `Script, ${view} window${view === "main" ? ", all loaded" : ""}, Brotli`,
        unit: "B",
        norva: [norva.brotli],
        floor: [floor.brotli],
      },
    );
  }
  return measured;
}
