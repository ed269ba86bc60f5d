// Shared by the resilience tests of the real program.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { waitFor, type Desktop, type RunningApp } from "./harness";

// The shape the page stores under "norva-tasks", from the page's own declaration.
import type { Task as StoredTask } from "../../page/store/task";
export type { StoredTask };

export function todayKey(now = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

function parentOf(pid: string): number | undefined {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  } catch {
    return undefined; // gone meanwhile
  }
}

/** The process and its descendants: Norva with WebKit's web and network processes. */
export function processTree(root: number): number[] {
  const parents = new Map(
    readdirSync("/proc")
      .filter((name) => /^\d+$/.test(name))
      .map((pid) => [Number(pid), parentOf(pid)] as const),
  );
  const tree = [root];
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parents) {
      if (parent !== undefined && tree.includes(parent) && !tree.includes(pid)) {
        tree.push(pid);
        grew = true;
      }
    }
  }
  return tree.filter((pid) => parents.has(pid));
}

function alive(pid: number): boolean {
  try {
    return !/^\S+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return false;
  }
}

/**
 * Stops the program (if it still runs) and waits until WebKit's processes are gone too;
 * `tree` is the process tree read before the program was killed.
 */
export async function endProgram(app: RunningApp, tree = processTree(app.pid)) {
  await app.stop();
  // Orphaned, they still hold the storage files for a moment; the next start must not race them.
  await waitFor("WebKit's processes to end", () => !tree.some(alive), 15_000);
}

// WebKitGTK keeps a page's local storage in one SQLite file per origin, values as UTF-16LE.
// Writing it while Norva is stopped is the one way to have Norva start on given text: written
// from a running page, the other window would reload and repair it at once.
export function storageFile(desktop: Desktop): string {
  return join(desktop.home, ".local/share/norva/localstorage/norva_localhost_0.localstorage");
}

/**
 * Runs SQL on the storage file, on standard input (a long value outgrows one argument). WebKit's
 * storage process can outlive a stopped Norva by a moment and still hold the file's lock, which
 * sqlite3 then waits out.
 */
export function storageSql(desktop: Desktop, statements: string): string {
  mkdirSync(join(storageFile(desktop), ".."), { recursive: true });
  return execFileSync("sqlite3", [storageFile(desktop)], {
    input:
      ".timeout 10000\n" +
      "CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, " +
      "value BLOB NOT NULL ON CONFLICT FAIL);" +
      statements,
    encoding: "utf8",
  });
}

export const utf16Literal = (text: string) => `X'${Buffer.from(text, "utf16le").toString("hex")}'`;

/** A task of today whose timer has run since `startedAt`, as a stored list holds it. */
export function runningTask(id: string, name: string, startedAt = Date.now()): StoredTask {
  return {
    id,
    name,
    date: todayKey(),
    completed: false,
    totalFocusTime: 0,
    isRunning: true,
    startedAt,
    focusIntervals: [],
  };
}

export function writeStoredTasks(desktop: Desktop, tasks: StoredTask[]): void {
  storageSql(
    desktop,
    `INSERT INTO ItemTable VALUES ('norva-tasks', ${utf16Literal(JSON.stringify(tasks))});`,
  );
}
