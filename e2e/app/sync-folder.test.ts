// The host's side of sync in the real program: the folder chosen through the test build's
// stand-in for the folder chooser, the folder watched (a file another machine's engine drops
// in reaches the main window's page as an event), and the file commands through the real
// bridge, hostile names included.
import { mkdir, readFile, readdir, stat, symlink, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { bothPagesRendered, desktopForFile, invoke, type RunningApp, waitFor } from "./harness";

const { desktop, launch } = desktopForFile();

async function launchWith(folderDialog?: string): Promise<RunningApp> {
  const app = await launch({
    automation: true,
    env: folderDialog === undefined ? {} : { NORVA_TEST_FOLDER_PATH: folderDialog },
  });
  // The driver is left on the main window's page, the one the host tells of changes.
  await bothPagesRendered(app);
  return app;
}

const refusal = (message: string) => ({
  ok: false,
  value: expect.stringContaining(message) as unknown,
});

/** A fresh folder for the sync engine to share, under the desktop's home. */
async function syncFolder(name: string): Promise<string> {
  const folder = join(desktop.home, name);
  await mkdir(folder, { recursive: true });
  return folder;
}

/** Counts the host's sync events in the current page from now on. */
async function countSyncEvents(app: RunningApp): Promise<() => Promise<number>> {
  await app.driver!.execute(
    `window.syncEvents = 0;
     window.addEventListener("norva:sync-changed", () => { window.syncEvents += 1; });`,
  );
  return () => app.driver!.execute<number>("return window.syncEvents;");
}

describe("choose_sync_folder", () => {
  it("answers the folder the desktop's chooser picked, or that the user cancelled", async () => {
    const folder = await syncFolder("Chosen");
    let app = await launchWith(folder);
    expect(await invoke(app, "choose_sync_folder")).toEqual({ ok: true, value: { path: folder } });
    // Choosing sets nothing.
    expect(await invoke(app, "sync_list")).toEqual(refusal("Sync is off."));
    await app.stop();

    app = await launchWith("cancel");
    expect(await invoke(app, "choose_sync_folder")).toEqual({
      ok: true,
      value: { cancelled: true },
    });
  });
});

describe("the sync folder", () => {
  it("is watched: a file another machine's engine drops in reaches the main page", async () => {
    const folder = await syncFolder("Sync");
    const app = await launchWith();
    const answer = await invoke(app, "set_sync_folder", { path: folder });
    expect(answer).toEqual({
      ok: true,
      value: {
        folder,
        machine: expect.stringMatching(/^[0-9a-f]{64}$/) as unknown,
        hostName: expect.any(String) as unknown,
      },
    });
    expect((await stat(join(folder, "norva"))).isDirectory()).toBe(true);
    const events = await countSyncEvents(app);

    // Another device's folder appears, then a file in it: each is told.
    await mkdir(join(folder, "norva", "other"));
    await waitFor("the event for the new device folder", async () => (await events()) > 0);
    const seen = await events();
    await writeFile(join(folder, "norva", "other", "journal-1.jsonl"), '{"from":"other"}\n');
    await waitFor("the event for the file in it", async () => (await events()) > seen);

    // The machine value is the same whenever asked.
    const off = await invoke(app, "set_sync_folder", { path: null });
    expect(off).toEqual({
      ok: true,
      value: {
        folder: null,
        machine: (answer.value as { machine: string }).machine,
        hostName: (answer.value as { hostName: string }).hostName,
      },
    });
    expect(await invoke(app, "sync_list")).toEqual(refusal("Sync is off."));
  });

  it("appends, reads back from an offset, writes whole, lists and removes", async () => {
    const folder = await syncFolder("RoundTrip");
    const app = await launchWith();
    await invoke(app, "set_sync_folder", { path: folder });
    const first = '{"op":"add","name":"Caf\u00e9 \u{1F331}"}\n';
    const second = '{"op":"rename"}\n';
    const bytes = (text: string) => Buffer.byteLength(text);
    expect(
      await invoke(app, "sync_append", { name: "dev-a/journal-1.jsonl", text: first }),
    ).toEqual({ ok: true, value: { size: bytes(first) } });
    expect(
      await invoke(app, "sync_append", { name: "dev-a/journal-1.jsonl", text: second }),
    ).toEqual({ ok: true, value: { size: bytes(first + second) } });
    expect(await readFile(join(folder, "norva", "dev-a", "journal-1.jsonl"), "utf8")).toBe(
      first + second,
    );
    expect(await invoke(app, "sync_read", { name: "dev-a/journal-1.jsonl" })).toEqual({
      ok: true,
      value: { content: first + second, size: bytes(first + second) },
    });
    expect(
      await invoke(app, "sync_read", { name: "dev-a/journal-1.jsonl", offset: bytes(first) }),
    ).toEqual({ ok: true, value: { content: second, size: bytes(first + second) } });

    expect(
      await invoke(app, "sync_write", { name: "dev-a/device.json", text: '{"name":"Laptop"}' }),
    ).toEqual({ ok: true, value: { saved: true } });
    expect(await invoke(app, "sync_list")).toEqual({
      ok: true,
      value: {
        files: [
          { name: "dev-a/device.json", size: 17 },
          { name: "dev-a/journal-1.jsonl", size: bytes(first + second) },
        ],
        truncated: false,
      },
    });
    expect(await invoke(app, "sync_remove", { name: "dev-a/journal-1.jsonl" })).toEqual({
      ok: true,
      value: { removed: true },
    });
    expect(await readdir(join(folder, "norva", "dev-a"))).toEqual(["device.json"]);
  });

  it("refuses names that reach outside it, links in it, and others' files for writing", async () => {
    const folder = await syncFolder("Hostile");
    const secret = join(desktop.home, "secret.txt");
    await writeFile(secret, "secret\n");
    const app = await launchWith();
    await invoke(app, "set_sync_folder", { path: folder });
    const other = join(folder, "norva", "other");
    await mkdir(other, { recursive: true });
    // What another machine's engine could have put there.
    await symlink(secret, join(other, "journal-1.jsonl"));
    await symlink(secret, join(other, "device.json"));
    await symlink(desktop.home, join(folder, "norva", "home"));
    const copy = "journal-2.sync-conflict-20250303-101010-ABCDEFG.jsonl";
    await writeFile(join(other, copy), "kept\n");

    for (const name of [
      "../../secret.txt",
      secret,
      "other/../../../secret.txt",
      "other/journal-1.jsonl", // a link
      "home/secret.txt", // through a linked folder
      "secret.txt",
      "other/journal-1.jsonl\u0000",
    ]) {
      const answer = await invoke(app, "sync_read", { name });
      expect(answer.ok, name).toBe(false);
      expect(JSON.stringify(answer.value), name).not.toContain("secret\\n");
    }
    for (const [command, args] of [
      ["sync_append", { name: "other/journal-1.jsonl", text: "x\n" }], // a link
      ["sync_append", { name: "home/journal-1.jsonl", text: "x\n" }], // a linked folder
      ["sync_append", { name: "../journal-1.jsonl", text: "x\n" }],
      ["sync_append", { name: "other/secret.txt", text: "x\n" }],
      ["sync_write", { name: "other/journal-9.jsonl", text: "{}" }],
      ["sync_write", { name: "home/device.json", text: "{}" }],
      ["sync_remove", { name: `other/${copy}` }],
      ["sync_remove", { name: "other/device.json" }],
    ] as const) {
      expect((await invoke(app, command, args)).ok, `${command} ${args.name}`).toBe(false);
    }
    expect(await readFile(secret, "utf8")).toBe("secret\n");
    expect(await readFile(join(other, copy), "utf8")).toBe("kept\n");
    expect((await readdir(desktop.home)).filter((n) => /journal|device/.test(n))).toEqual([]);

    // Writing device.json replaces the link there, never the file it points at.
    expect(await invoke(app, "sync_write", { name: "other/device.json", text: "{}" })).toEqual({
      ok: true,
      value: { saved: true },
    });
    expect(await readFile(join(other, "device.json"), "utf8")).toBe("{}");
    expect(await readFile(secret, "utf8")).toBe("secret\n");
    // Only files, not links, are listed.
    const listed = await invoke(app, "sync_list");
    expect((listed.value as { files: { name: string }[] }).files.map((f) => f.name)).toEqual([
      "other/device.json",
      `other/${copy}`,
    ]);
  });
});
