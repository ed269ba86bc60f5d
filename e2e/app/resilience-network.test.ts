// Nothing leaves the machine: while Norva runs, neither it nor its WebKit processes hold a
// network socket, and no page of another origin gets to command the host.
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { afterAll, beforeAll, expect, it } from "vitest";
import {
  killEverything,
  sleep,
  startApp,
  startDesktop,
  waitFor,
  type Desktop,
  type RunningApp,
} from "./harness";
import { endProgram, processTree, runningTask, writeStoredTasks } from "./resilience-fixtures";

let desktop: Desktop;
let app: RunningApp | undefined;

beforeAll(async () => {
  desktop = await startDesktop();
});

afterAll(async () => {
  await app?.stop().catch(() => undefined);
  await desktop?.close();
  await killEverything();
});

const NETWORK_TABLES = ["tcp", "tcp6", "udp", "udp6", "raw", "raw6", "udplite", "udplite6"];

/** Every socket the processes hold, and those of them that are network sockets. */
function sockets(pids: number[]) {
  const all: string[] = [];
  const network: string[] = [];
  for (const pid of pids) {
    let inodes: string[];
    try {
      inodes = readdirSync(`/proc/${pid}/fd`)
        .map((fd) => {
          try {
            return /^socket:\[(\d+)\]$/.exec(readlinkSync(`/proc/${pid}/fd/${fd}`))?.[1];
          } catch {
            return undefined;
          }
        })
        .filter((inode): inode is string => inode !== undefined);
    } catch {
      continue; // the process ended meanwhile
    }
    all.push(...inodes);
    for (const table of NETWORK_TABLES) {
      let rows: string[];
      try {
        rows = readFileSync(`/proc/${pid}/net/${table}`, "utf8").split("\n").slice(1);
      } catch {
        continue;
      }
      for (const row of rows) {
        const fields = row.trim().split(/\s+/);
        if (inodes.includes(fields[9] ?? "")) {
          const comm = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
          network.push(`${comm} ${table} ${fields[1]} -> ${fields[2]}`);
        }
      }
    }
  }
  return { all, network };
}

it("holds no network socket from start through a running timer", async () => {
  // A running timer from the start, so both pages tick and send the tray title all along.
  writeStoredTasks(desktop, [runningTask("net-1", "Offline work", Date.now() - 5_000)]);

  // The plain program: the automation build serves WebDriver over a local TCP port.
  app = await startApp(desktop);
  const seen = new Set<string>();
  let sampled = 0;
  let processes = 0;
  const until = Date.now() + 8_000;
  while (Date.now() < until) {
    const tree = processTree(app.pid);
    processes = Math.max(processes, tree.length);
    const found = sockets(tree);
    sampled += found.all.length;
    for (const socket of found.network) seen.add(socket);
    await sleep(100);
  }
  // The sampler did see the program's own sockets (X11, D-Bus) in all three processes.
  expect(processes).toBeGreaterThanOrEqual(3);
  expect(sampled).toBeGreaterThan(0);
  expect([...seen]).toEqual([]);
  await endProgram(app);
});

it("lets no page of another origin load or call the bridge", async () => {
  let requests = 0;
  const server: Server = createServer((_, response) => {
    requests++;
    response.setHeader("content-type", "text/html");
    response.end(
      `<script>window.webkit.messageHandlers.norva.postMessage({ command: "quit_app", args: {} })</script>`,
    );
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const port = (server.address() as { port: number }).port;
  const foreign = `http://127.0.0.1:${port}/`;

  try {
    app = await startApp(desktop, { automation: true });
    const driver = app.driver!;
    await waitFor("the page", () =>
      driver.execute<boolean>(`return document.getElementById("root")?.childElementCount > 0;`),
    );
    const ownPage = await driver.url();

    // The same call from a frame of another origin: a data: document and a remote one.
    const calls = `window.webkit.messageHandlers.norva.postMessage({ command: "quit_app", args: {} })`;
    await driver.execute(
      `for (const src of arguments) {
         const frame = document.createElement("iframe");
         frame.src = src;
         document.body.append(frame);
       }
       window.open(arguments[1]);
       return null;`,
      [`data:text/html,<script>${calls}</script>`, foreign],
    );
    // And leaving the page for another origin.
    await driver.execute(`setTimeout(() => { location.href = arguments[0]; }, 0); return null;`, [
      foreign,
    ]);
    await sleep(3000);

    const exited = await Promise.race([app.exited, sleep(0).then(() => "running")]);
    expect(exited).toBe("running");
    expect(requests).toBe(0);
    expect(await driver.url()).toBe(ownPage);
    // The page's own call still works: the bridge answers it.
    const own = await driver.executeAsync<string>(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.norva.postMessage({ command: "update_menu_bar_title", args: { title: "" } })
         .then((value) => done(String(value)), (error) => done("error: " + error));`,
    );
    expect(own).toBe("null");
  } finally {
    server.close();
    if (app) await endProgram(app);
  }
});
