// The content filter that keeps the pages off the network lives in the cache folder. Where
// that folder cannot be written (or holds a filter this engine cannot read, and cannot be
// replaced), Norva compiles the filter for the run in a temporary folder, and the pages still
// reach nothing outside the app; where no folder can take it, a dialog says why it cannot start.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { join } from "node:path";
import { afterAll, afterEach, beforeEach, expect, it, type TestContext } from "vitest";
import { desktopForFile, waitFor, type RunningApp } from "./harness";

const { desktop, launch } = desktopForFile();
const DIALOG_TITLE = "Norva cannot start";

const mounted: string[] = [];
const cacheFolder = () => desktop.env.XDG_CACHE_HOME!;
const filterFolder = () => join(cacheFolder(), "norva/content-filters");
const temporaryFolder = () => join(desktop.home, "tmp");

let server: Server;
let requests: string[] = [];
let base = "";

beforeEach(async () => {
  rmSync(cacheFolder(), { recursive: true, force: true });
  rmSync(temporaryFolder(), { recursive: true, force: true });
  mkdirSync(cacheFolder(), { recursive: true });
  mkdirSync(temporaryFolder(), { recursive: true });
  requests = [];
  server = createServer((request, response) => {
    requests.push(`${request.method} ${request.url}`);
    response.setHeader("access-control-allow-origin", "*");
    response.end("reached");
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  base = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
});

afterEach(async () => {
  while (mounted.length) unmount(mounted.pop()!);
  await new Promise((done) => server.close(done));
});

afterAll(() => {
  while (mounted.length) unmount(mounted.pop()!);
});

function unmount(path: string) {
  execFileSync("umount", ["-l", path]);
}

/** Makes `folder` unwritable: a read-only bind mount for root, whom permissions do not stop. */
function makeReadOnly(ctx: TestContext, folder: string) {
  if (process.getuid?.() !== 0) {
    execFileSync("chmod", ["-R", "a-w", folder]);
    return;
  }
  try {
    execFileSync("mount", ["--bind", folder, folder], { stdio: "pipe" });
  } catch {
    ctx.skip("the folder cannot be bind-mounted here");
  }
  mounted.push(folder);
  execFileSync("mount", ["-o", "remount,bind,ro", folder]);
}

const start = () => launch({ automation: true, env: { TMPDIR: temporaryFolder() } });

/** What the page gets from a fetch and an image on a local server that answers anyone. */
async function reach(app: RunningApp) {
  await waitFor("the page", () =>
    app.driver!.execute<boolean>(`return document.getElementById("root")?.childElementCount > 0;`),
  );
  return app.driver!.executeAsync<Record<string, string>>(
    `const done = arguments[arguments.length - 1];
     const base = arguments[0];
     const settle = (promise) => Promise.race([promise,
       new Promise((r) => setTimeout(() => r("no answer"), 5000))]);
     (async () => {
       const fetched = await settle(fetch(base + "/fetch").then(
         (r) => "reached " + r.status, () => "blocked"));
       const image = await settle(new Promise((r) => {
         const img = new Image();
         img.onload = () => r("reached");
         img.onerror = () => r("blocked");
         img.src = base + "/image.png";
       }));
       done({ fetch: fetched, image });
     })();`,
    [base],
  );
}

async function expectGuarded(app: RunningApp) {
  // The server answers whoever asks: only the program's filter keeps the page out.
  expect(await (await fetch(`${base}/check`)).text()).toBe("reached");
  requests = [];
  expect(await reach(app)).toEqual({ fetch: "blocked", image: "blocked" });
  expect(requests).toEqual([]);
  // Nothing of the run's own filter stays behind in the temporary folder.
  expect(readdirSync(temporaryFolder())).toEqual([]);
}

it("starts with the pages kept off the network when the cache folder cannot be written", async (ctx) => {
  makeReadOnly(ctx, cacheFolder());
  const app = await start();
  await expectGuarded(app);
  expect(existsSync(filterFolder())).toBe(false);
});

it("compiles anew a stored filter this engine cannot read, also where it cannot be replaced", async (ctx) => {
  const first = await start();
  await reach(first);
  await first.stop();
  const [stored] = readdirSync(filterFolder());
  expect(stored).toBeDefined();
  // An engine upgrade changes the stored format's version, its first four bytes.
  const file = join(filterFolder(), stored!);
  const old = readFileSync(file);
  old.writeUInt32LE(old.readUInt32LE(0) - 1, 0);
  writeFileSync(file, old);

  makeReadOnly(ctx, cacheFolder());
  const app = await start();
  await expectGuarded(app);
  expect(readFileSync(file)).toEqual(old);
});

it("says in a dialog why it cannot start when no folder can take the filter", async (ctx) => {
  makeReadOnly(ctx, cacheFolder());
  makeReadOnly(ctx, temporaryFolder());
  const app = await launch({ env: { TMPDIR: temporaryFolder() } });
  const dialog = await waitFor("the error dialog", async () => {
    try {
      // Only a mapped dialog can be activated.
      const found = await desktop.x("xdotool", ["search", "--onlyvisible", "--name", DIALOG_TITLE]);
      return found.trim().split("\n")[0];
    } catch {
      return false; // not mapped yet
    }
  });
  await desktop.screenshot("content-filter-refused");
  await desktop.x("xdotool", ["windowactivate", "--sync", dialog, "key", "Escape"]);
  expect(await app.exited).toBe(1);
  expect(app.output()).toContain(
    `${DIALOG_TITLE}: Norva cannot set up the filter that keeps its pages off the network`,
  );
  expect(app.output()).toContain(filterFolder());
  expect(app.output()).toContain(temporaryFolder());
});
