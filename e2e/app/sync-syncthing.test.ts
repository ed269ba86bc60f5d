// Two machines (two desktops and homes) whose folders are copied by two real Syncthing
// instances on 127.0.0.1: what one does reaches the other, edits made while apart are all kept
// when they meet again, and Syncthing never has a conflict copy to make.
import { mkdtemp, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  clickButton,
  type Desktop,
  killEverything,
  type RunningApp,
  startDesktop,
  waitFor,
} from "./harness";
import {
  addTask,
  machine,
  stored,
  storedNames,
  syncSettingsSay,
  turnSyncOn,
} from "./sync-machines";
import { startSyncthingPair, type SyncthingPeer } from "./syncthing";

let root = "";
let desktops: Desktop[] = [];
let peers: [SyncthingPeer, SyncthingPeer];
let stopSyncthing = async () => {};
let a: RunningApp;
let b: RunningApp;

beforeAll(async () => {
  root = await mkdtemp(join(tmpdir(), "norva-syncthing-"));
  desktops = [await startDesktop(), await startDesktop()];
  ({ peers, stopAll: stopSyncthing } = await startSyncthingPair(root));
  await waitFor("the two Syncthing instances to connect", () => peers[0].connected());
}, 120_000);

afterAll(async () => {
  for (const app of [a, b]) await app?.stop();
  await stopSyncthing();
  for (const desktop of desktops) await desktop.close();
  await rm(root, { recursive: true, force: true });
  await killEverything();
});

/** Every file under `folder` whose name says a sync engine kept two versions of it. */
async function conflictCopies(folder: string): Promise<string[]> {
  const names = await readdir(folder, { recursive: true });
  return names.filter((name) => name.includes(".sync-conflict-"));
}

/** Waits until `app`'s stored list holds every one of `names`. */
const holds = (app: RunningApp, names: string[], what: string) =>
  waitFor(
    what,
    async () => {
      const listed = await storedNames(app);
      return names.every((name) => listed.includes(name));
    },
    60_000,
  );

describe("two machines through Syncthing", () => {
  it("brings a task added on one to the other", async () => {
    a = await machine(desktops[0]!, peers[0].folder);
    b = await machine(desktops[1]!, peers[1].folder);
    await turnSyncOn(a, peers[0].folder);
    await turnSyncOn(b, peers[1].folder);
    await addTask(a, "Written on A");
    await holds(b, ["Written on A"], "A's task on B");
    await addTask(b, "Written on B");
    await holds(a, ["Written on B"], "B's task on A");
  });

  it("keeps every edit made while apart, and a deleted task that had time tracked on it", async () => {
    await addTask(a, "Shared task");
    await holds(b, ["Shared task"], "the shared task on B");

    // B goes off line; both go on working.
    await peers[1].stop();
    await clickButton(b, "Play timer for Shared task");
    await addTask(b, "Offline on B");
    await clickButton(a, "Delete Shared task");
    await clickButton(a, "Yes, Delete");
    await addTask(a, "Offline on A");
    await waitFor("B's timer to count", async () =>
      (await stored(b)).some((t) => t.name === "Shared task" && t.isRunning),
    );
    expect(await storedNames(a)).not.toContain("Shared task");

    // Back on line: both lists hold both machines' edits, and the task B tracked time on.
    await peers[1].start();
    const everything = ["Offline on A", "Offline on B", "Shared task"];
    await holds(a, everything, "everything on A");
    await holds(b, everything, "everything on B");
    expect((await storedNames(a)).sort()).toEqual((await storedNames(b)).sort());
    const shared = (await stored(a)).find((t) => t.name === "Shared task");
    expect(shared?.isRunning).toBe(true);

    // A says why the deleted task is back.
    await syncSettingsSay(a, "status", 'Kept "Shared task"');

    for (const peer of peers) expect(await conflictCopies(peer.folder)).toEqual([]);
  });
});
