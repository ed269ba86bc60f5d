// Bad stored data in the real program: whatever sits under "norva-tasks" and "norva-theme" when
// Norva starts, it starts, shows what could be read, and keeps the original tasks text aside.
import { existsSync } from "node:fs";
import fc from "fast-check";
import { afterAll, beforeAll, expect, it } from "vitest";
import { parseStoredTasks, serializeTasks } from "../../page/store/persistence";
import {
  killEverything,
  startApp,
  startDesktop,
  waitFor,
  type Desktop,
  type RunningApp,
} from "./harness";
import { endProgram, storageFile, storageSql, todayKey, utf16Literal } from "./resilience-fixtures";

let desktop: Desktop;
let app: RunningApp | undefined;

const sql = (statements: string) => storageSql(desktop, statements);

function store(values: Record<string, string | null>) {
  const statements = Object.entries(values).map(([key, value]) =>
    value === null
      ? `DELETE FROM ItemTable WHERE key = '${key}';`
      : `INSERT INTO ItemTable VALUES ('${key}', ${utf16Literal(value)});`,
  );
  sql(`DELETE FROM ItemTable WHERE key LIKE 'norva-backup%'; ${statements.join(" ")}`);
}

async function start() {
  app = await startApp(desktop, { automation: true });
  const started = app;
  return waitFor("the main page to draw", () =>
    started.driver!.execute<
      | false
      | {
          names: string[];
          dark: boolean;
          stored: Record<string, string | null>;
        }
    >(
      `const root = document.getElementById("root");
       const list = document.querySelector('[aria-label="Pending tasks"]');
       const empty = /No pending tasks/.test(document.body.innerText);
       if (!root || root.childElementCount === 0 || (!list && !empty)) return false;
       const read = (key) => localStorage.getItem(key);
       return {
         names: [...document.querySelectorAll('[aria-label="Pending tasks"] [data-slot="task-name"]')]
           .map((el) => el.textContent),
         dark: document.documentElement.classList.contains("dark"),
         stored: { tasks: read("norva-tasks"), theme: read("norva-theme"),
                   backup: read("norva-backup"), backup2: read("norva-backup-2") },
       };`,
    ),
  );
}

beforeAll(async () => {
  desktop = await startDesktop();
  // The first start creates the storage file (with the sample tasks).
  await start();
  await waitFor(
    "the storage file",
    () => existsSync(storageFile(desktop)) && sql("SELECT count(*) FROM ItemTable;").trim() !== "0",
  );
  await endProgram(app!);
}, 120_000);

afterAll(async () => {
  await app?.stop().catch(() => undefined);
  await desktop?.close();
  await killEverything();
});

const kept = (name: string, fields: Record<string, unknown> = {}) => ({
  id: `id-${name}`,
  name,
  date: todayKey(),
  completed: false,
  totalFocusTime: 5,
  isRunning: false,
  startedAt: null,
  focusIntervals: [{ start: 1_000, end: 6_000 }],
  ...fields,
});

const [randomJson, randomText] = [
  fc.sample(fc.json(), { numRuns: 1, seed: 42 })[0]!,
  fc.sample(fc.string({ unit: "binary", minLength: 1 }), { numRuns: 1, seed: 7 })[0]!,
];

const CASES: { name: string; tasks: string; theme: string | null; dark: boolean }[] = [
  { name: "an object", tasks: '{"not":"a list"}', theme: "purple", dark: false },
  { name: "not JSON", tasks: "[{ this is not json ☃", theme: "dark", dark: true },
  {
    name: "a list with bad and retyped elements",
    tasks: JSON.stringify([
      kept("Kept"),
      { id: 1, name: "Numeric id", date: todayKey() },
      null,
      42,
      "text",
      kept("Retyped", {
        completed: "yes",
        totalFocusTime: "10",
        isRunning: "true",
        focusIntervals: [{ start: 5, end: 1 }, { start: 1, end: 2 }, "x"],
        extra: { deep: [1, 2] },
      }),
      { name: "No id", date: todayKey() },
    ]),
    theme: '{"theme":"dark"}',
    dark: false,
  },
  { name: "nesting too deep to parse", tasks: "[".repeat(200_000), theme: "", dark: false },
  { name: "a lone surrogate", tasks: '["\uD800", 1.5e400]', theme: "light", dark: false },
  { name: "random JSON", tasks: randomJson, theme: randomText, dark: false },
  { name: "random text", tasks: randomText, theme: null, dark: false },
];

it("starts on any stored text, shows what it could read and keeps the original", async () => {
  for (const c of CASES) {
    store({ "norva-tasks": c.tasks, "norva-theme": c.theme });
    const shown = await start();
    const readable = parseStoredTasks(c.tasks);
    const expectedNames = readable
      .filter((t) => t.date === todayKey() && !t.completed)
      .map((t) => t.name);

    expect(shown.names, c.name).toEqual(expectedNames);
    expect(shown.dark, c.name).toBe(c.dark);
    // The list is stored repaired, the original kept aside; a theme it cannot use stays as it was.
    expect(shown.stored.tasks, c.name).toBe(serializeTasks(readable));
    const clean = serializeTasks(readable) === c.tasks;
    expect(shown.stored.backup, c.name).toBe(clean ? null : c.tasks);
    expect(shown.stored.backup2, c.name).toBeNull();
    expect(shown.stored.theme, c.name).toBe(c.theme);
    await endProgram(app!);
  }
}, 300_000);
