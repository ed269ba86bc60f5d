// The trackers a Linux user would install instead of Norva, from Debian: how to start each with
// its window, start a timer in it, and find its own processes (their D-Bus services included,
// which the session bus starts rather than the program).
import { execFile } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { promisify } from "node:util";

const run = promisify(execFile);

export interface PeerSpec {
  name: "Hamster" | "KTimeTracker";
  /** The Debian package that holds it. */
  package: string;
  command: string;
  args: string[];
  /** An xdotool search for its main window once shown. */
  window: string[];
  /** A process of its own: its command line matches. */
  owns: RegExp;
  /** Starts a timer on a task named `task`, as its own command line or D-Bus interface allows. */
  startTimer(env: NodeJS.ProcessEnv, task: string): Promise<void>;
}

const gdbus = (env: NodeJS.ProcessEnv, ...args: string[]) =>
  run("gdbus", ["call", "--session", ...args], { env });

export const HAMSTER: PeerSpec = {
  name: "Hamster",
  package: "hamster-time-tracker",
  command: "hamster",
  // Without an argument 3.0.2 only registers its application and shows nothing.
  args: ["overview"],
  window: ["--onlyvisible", "--class", "[Hh]amster"],
  owns: /(^|\/)hamster(-service|-windows-service)?(\s|$)|\/hamster(-service|-windows-service)?\0/,
  startTimer: async (env, task) => {
    // Its store outlives the processes: a fact left running by an earlier start makes a new
    // start of the same activity fail, so whatever runs is stopped first.
    await run("hamster", ["stop"], { env }).catch(() => undefined);
    await run("hamster", ["start", task], { env });
  },
};

export const KTIMETRACKER: PeerSpec = {
  name: "KTimeTracker",
  package: "ktimetracker",
  command: "ktimetracker",
  args: [],
  window: ["--onlyvisible", "--class", "ktimetracker"],
  owns: /(^|\/)ktimetracker(\0|$)/,
  startTimer: async (env, task) => {
    const call = async (method: string) =>
      (
        await gdbus(
          env,
          "--dest",
          "org.kde.ktimetracker",
          "--object-path",
          "/KTimeTracker",
          "--method",
          `org.kde.ktimetracker.ktimetracker.${method}`,
          task,
        )
      ).stdout;
    // Its task file outlives the process; one task of the name is enough.
    if (/\[\s*\]/.test(await call("taskIdsFromName"))) await call("addTask");
    if (!(await call("startTimerForTaskName")).includes("true")) {
      throw new Error(`KTimeTracker started no timer on ${task}`);
    }
  },
};

export const PEERS = [HAMSTER, KTIMETRACKER];

/** The pids whose command line `owns` matches (the bench's own processes never do). */
export function ownProcesses(owns: RegExp): number[] {
  const pids: number[] = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const cmdline = readFileSync(`/proc/${name}/cmdline`, "utf8");
      const program = cmdline.split("\0").slice(0, 2).join("\0");
      if (owns.test(program)) pids.push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  return pids;
}
