import type { Task } from "../task";
import { createHlc, type Hlc, type Stamp } from "./hlc";
import { createJournal, tasksIntent, type Intent, type Journal } from "./journal";
import type { MergeResult, SyncNotice } from "./merge";
import {
  MAX_LINE_BYTES,
  encodeOpLine,
  isDeviceId,
  parseJsonRefusingPrototypeKeys,
  parseOpLine,
  utf8Length,
  type Op,
} from "./ops";
import { compactOps, encodeSnapshot, parseSnapshot } from "./snapshot";
import {
  classifyFile,
  deviceFileName,
  journalName,
  snapshotName,
  type FolderFile,
} from "./folder-files";

/**
 * The `norva/` folder inside the folder the user chose, as the host gives it. Names are
 * "<deviceId>/<file>". Every call rejects with an Error whose message says why (the folder is
 * gone, no room, a file could not be read).
 */
export interface SyncFolder {
  list(): Promise<{ name: string; size: number }[]>;
  /** Text from `offset` (bytes) to the end, or as much of it as the host reads at once. */
  read(name: string, offset?: number): Promise<string>;
  /** Adds to this device's journal segment, flushed to disk before it resolves. */
  append(name: string, text: string): Promise<void>;
  /** Replaces the file whole or not at all (snapshots, device.json). */
  write(name: string, text: string): Promise<void>;
  /** Removes one of this device's own old files. */
  remove(name: string): Promise<void>;
}

/** What went wrong reading or writing the folder, for Settings. */
export type SyncProblem =
  | { kind: "folder"; message: string }
  | { kind: "write"; message: string }
  | { kind: "file"; device: string; file: string; message: string }
  | { kind: "line"; device: string; file: string; line: number; message: string }
  /** This device's id was in use by another machine (a copied home folder): it took a new one. */
  | { kind: "new-id"; oldId: string; newId: string }
  /** This device's own changes were missing from the folder: its list was written in again. */
  | { kind: "rewritten"; message: string }
  /** A change this device made that no device could read back, so it was not written. */
  | { kind: "refused"; message: string };

export interface SyncDevice {
  id: string;
  name: string;
  /** When the latest change read from it was made (its clock); null before any was read. */
  lastChangeAt: number | null;
  thisDevice: boolean;
}

export interface SyncStatus {
  deviceId: string;
  deviceName: string;
  devices: SyncDevice[];
  problems: SyncProblem[];
  notices: SyncNotice[];
}

export interface SyncEngineOptions {
  folder: SyncFolder;
  /** Where this device's id, clock and changes not yet written are kept: the page's local storage. */
  storage: Storage;
  now: () => number;
  /** The host's value for this machine: a device folder of our id with another is a copy. */
  machine: string;
  deviceName: string;
  /**
   * Hands the store the merged list of every device, archived days included, to take in by its
   * read-apply-write (which leaves its list alone when that is what it holds already).
   */
  apply: (merged: Task[]) => void;
  /** The list as the store holds it (archived days included), for turning sync on. */
  readList: () => Task[];
  newId?: () => string;
  /**
   * Whether this engine writes the journal and applies the merge. Of the two windows' pages only
   * one does; the other records its changes for it (they share the local storage), reads the
   * folder (so its deletes know what was seen) and follows the list the writer stores.
   */
  writer?: boolean;
  /** Segment and compaction sizes; smaller in tests. */
  segmentBytes?: number;
  compactBytes?: number;
}

export interface SyncEngine {
  /** Reads the folder and applies the merged list; `turnedOn` records the local list first. */
  start: (options: { turnedOn: boolean }) => Promise<void>;
  /** Records a change the store has just applied locally; written to the folder soon after. */
  record: (intent: Intent) => void;
  /** The host saw the folder change: reads what is new and applies the merged list. */
  onFolderChanged: () => Promise<void>;
  /** Writes changes not yet written (after a failure: "Try again"). */
  flush: () => Promise<void>;
  setDeviceName: (name: string) => Promise<void>;
  /**
   * Leaves another device out of the list of devices. What it did stays merged: its files are
   * still read (a change it made may be all that keeps a deleted task deleted). It shows again
   * if it makes a change after this.
   */
  forget: (deviceId: string) => void;
  status: () => SyncStatus;
  subscribe: (listener: () => void) => () => void;
}

export const SYNC_STATE_KEY = "norva-sync-device";
/** Devices left out of the list: their id and the stamp of their last change then. */
export const SYNC_FORGOTTEN_KEY = "norva-sync-forgotten";
/** A journal segment past this size is closed and the next one begun. */
export const SEGMENT_BYTES = 1024 * 1024;
/** Once this device's segments hold this much, they are folded into a snapshot. */
export const COMPACT_BYTES = 4 * SEGMENT_BYTES;
/** Bad lines kept per file for Settings; more are counted in the last one. */
const MAX_LINE_PROBLEMS = 5;

interface DeviceState {
  deviceId: string;
  lastSeq: number;
  /** The last change number written to the folder. */
  written: number;
  stamp: [number, number];
  /** Lines recorded but not yet appended to the journal. */
  outbox: string[];
}

interface FileRead {
  offset: number;
  line: number;
  skipping: boolean;
  /** Size at which a cut-short last line was reported, so it is said once. */
  cutReportedAt: number;
  problems: SyncProblem[];
}

const describe = (error: unknown) => (error instanceof Error ? error.message : String(error));

/**
 * A read's text without a character the host's bound cut in two (decoded as U+FFFD at the end),
 * so byte offsets stay on character boundaries; it is read whole next time.
 */
const readable = (text: string) => text.replace(/\uFFFD+$/, "");

function loadState(storage: Storage, newId: () => string): DeviceState {
  try {
    const text = storage.getItem(SYNC_STATE_KEY);
    const value =
      text === null ? null : (parseJsonRefusingPrototypeKeys(text) as Partial<DeviceState>);
    if (
      value !== null &&
      typeof value.deviceId === "string" &&
      isDeviceId(value.deviceId) &&
      Number.isSafeInteger(value.lastSeq) &&
      Array.isArray(value.outbox)
    ) {
      const stamp = Array.isArray(value.stamp) ? value.stamp : [0, 0];
      return {
        deviceId: value.deviceId,
        lastSeq: value.lastSeq!,
        written: Number.isSafeInteger(value.written) ? value.written! : 0,
        stamp: [Number(stamp[0]) || 0, Number(stamp[1]) || 0],
        outbox: value.outbox.filter((line): line is string => typeof line === "string"),
      };
    }
  } catch {
    // Unreadable state: a new device, whose first changes are the list itself.
  }
  return { deviceId: newId(), lastSeq: 0, written: 0, stamp: [0, 0], outbox: [] };
}

const seqOfLine = (line: string) => {
  const parsed = parseOpLine(line.trimEnd(), "x");
  return parsed.ok ? parsed.op.seq : 0;
};

/**
 * Sync of the list through a folder that a folder-sync engine copies between machines. Each
 * device appends its changes to journal files named for its own id and reads everyone's; no
 * file is written by two devices. Nothing polls: the folder is read at start and whenever the
 * host says it changed, and only what was appended since is read.
 */
export function createSyncEngine(options: SyncEngineOptions): SyncEngine {
  const { folder, storage, now, machine, apply, readList } = options;
  const newId = options.newId ?? (() => crypto.randomUUID());
  const writer = options.writer ?? true;
  const segmentLimit = options.segmentBytes ?? SEGMENT_BYTES;
  const compactLimit = options.compactBytes ?? COMPACT_BYTES;
  let deviceName = options.deviceName;

  let state = loadState(storage, newId);
  // A new id is kept at once, so the other window's engine, made later, takes the same one.
  if (storage.getItem(SYNC_STATE_KEY) === null) {
    try {
      storage.setItem(SYNC_STATE_KEY, JSON.stringify(state));
    } catch {
      // Kept at the first save that can.
    }
  }
  let hlc: Hlc = createHlc(now, { wall: state.stamp[0], counter: state.stamp[1] });
  let journal: Journal = createJournal(state.deviceId, hlc, now, state.lastSeq);

  const reads = new Map<string, FileRead>();
  const snapshotsRead = new Map<string, number>();
  const deviceNames = new Map<string, string>();
  const deviceFiles = new Map<string, { size: number; machine: string | null }>();
  let folderProblem: SyncProblem | null = null;
  let writeProblem: SyncProblem | null = null;
  const events: SyncProblem[] = [];
  let lastResult: MergeResult | null = null;
  let listed: { name: string; size: number }[] = [];
  let segment = 1;
  let segmentBytes = 0;
  /** This device's journal segments and their sizes, as listed and appended. */
  const ownSegments = new Map<number, number>();
  let ownSnapshot = 0;
  let started = false;
  /** Changes recorded here since the merged list was last applied. */
  let recordedSinceApply = false;
  const listeners = new Set<() => void>();
  const notify = () => listeners.forEach((listener) => listener());

  const self = () => state.deviceId;

  function save() {
    state.lastSeq = Math.max(state.lastSeq, journal.lastSeq());
    const last: Stamp = hlc.last();
    state.stamp = [last.wall, last.counter];
    try {
      storage.setItem(SYNC_STATE_KEY, JSON.stringify(state));
    } catch (error) {
      // The changes are held here and written to the folder; only a restart before that loses them.
      writeProblem = { kind: "write", message: `changes could not be kept: ${describe(error)}` };
    }
  }

  /** Takes in what the other window of this device recorded since. */
  function catchUp() {
    const stored = loadState(storage, () => state.deviceId);
    if (stored.deviceId !== state.deviceId) return;
    journal.advance(stored.lastSeq);
    hlc.receive({ wall: stored.stamp[0], counter: stored.stamp[1] });
    const ops: Op[] = [];
    for (const line of stored.outbox) {
      const parsed = parseOpLine(line.trimEnd(), state.deviceId);
      if (parsed.ok) ops.push(parsed.op);
    }
    journal.receive(ops);
    state = { ...stored, lastSeq: Math.max(stored.lastSeq, journal.lastSeq()) };
  }

  function record(intent: Intent) {
    catchUp();
    const ops = journal.record(intent);
    for (const { intent: kind, reason } of journal.takeRefused()) {
      events.push({ kind: "refused", message: `A change (${kind}) was not synced: ${reason}.` });
    }
    if (ops.length === 0) return;
    state.outbox.push(...ops.map(encodeOpLine));
    recordedSinceApply = true;
    save();
    if (writer && started) void flush();
    notify();
  }

  let flushing: Promise<void> | null = null;
  let flushAgain = false;

  async function flushOnce() {
    catchUp();
    const lines = [...state.outbox];
    if (lines.length === 0) return;
    const text = lines.join("");
    const bytes = utf8Length(text);
    if (segmentBytes > 0 && segmentBytes + bytes > segmentLimit) {
      segment++;
      segmentBytes = 0;
    }
    try {
      await folder.append(journalName(self(), segment), text);
    } catch (error) {
      writeProblem = { kind: "write", message: describe(error) };
      notify();
      return;
    }
    writeProblem = null;
    segmentBytes += bytes;
    ownSegments.set(segment, segmentBytes);
    catchUp();
    state.outbox = state.outbox.slice(lines.length);
    state.written = Math.max(state.written, ...lines.map(seqOfLine));
    save();
    flushAgain = state.outbox.length > 0;
    await compactIfDue();
  }

  function flush(): Promise<void> {
    if (!writer) return Promise.resolve();
    if (flushing !== null) {
      flushAgain = true;
      return flushing;
    }
    flushing = (async () => {
      do {
        flushAgain = false;
        await flushOnce();
      } while (flushAgain && writeProblem === null);
      flushing = null;
      notify();
    })();
    return flushing;
  }

  /** Folds this device's changes into a snapshot once its segments grow large, then drops them. */
  async function compactIfDue() {
    const ownBytes = [...ownSegments.values()].reduce((sum, bytes) => sum + bytes, 0);
    if (ownBytes < compactLimit || state.outbox.length > 0) return;
    const covers = state.written;
    // Every change up to `covers` must be held here, or the snapshot would leave some out.
    if ((journal.seen().get(self()) ?? 0) < covers) return;
    const ops = journal.ops().filter((op) => op.device === self() && op.seq <= covers);
    const n = ownSnapshot + 1;
    const closed = segment;
    try {
      await folder.write(
        snapshotName(self(), n),
        encodeSnapshot({ covers, segment: closed + 1, stamp: hlc.last(), ops: compactOps(ops) }),
      );
    } catch (error) {
      writeProblem = { kind: "write", message: describe(error) };
      return;
    }
    journal.covered(self(), covers);
    ownSnapshot = n;
    segment = closed + 1;
    segmentBytes = 0;
    const old = [...ownSegments.keys()]
      .filter((k) => k <= closed)
      .map((k) => journalName(self(), k));
    for (let k = 1; k < n; k++) old.push(snapshotName(self(), k));
    ownSegments.clear();
    // A file left behind is read again harmlessly: its changes are in the snapshot.
    for (const name of old) {
      if (listed.some((entry) => entry.name === name) || name.includes("/journal-")) {
        await folder.remove(name).catch(() => {});
      }
    }
  }

  function reportLine(name: string, read: FileRead, file: FolderFile, line: number, why: string) {
    const problem: SyncProblem = {
      kind: "line",
      device: file.device,
      file: name,
      line,
      message: why,
    };
    if (read.problems.length < MAX_LINE_PROBLEMS) read.problems.push(problem);
    else read.problems[MAX_LINE_PROBLEMS - 1] = { ...problem, message: `${why} (and more lines)` };
  }

  /** Reads what was appended to a journal file since the last read; whole lines only. */
  async function readJournal(file: FolderFile & { kind: "journal" }, size: number, final: boolean) {
    let read = reads.get(file.name);
    if (read === undefined || size < read.offset) {
      read = { offset: 0, line: 0, skipping: false, cutReportedAt: -1, problems: [] };
      reads.set(file.name, read);
    }
    const ops: Op[] = [];
    // Text read past the last whole line: kept only for this read, read again next time.
    let carry = "";
    let position = read.offset;
    while (position < size) {
      const chunk = readable(await folder.read(file.name, position));
      if (chunk === "") break;
      position += utf8Length(chunk);
      const text = carry + chunk;
      let pos = 0;
      if (read.skipping) {
        const newline = text.indexOf("\n");
        if (newline < 0) {
          read.offset = position;
          carry = "";
          continue;
        }
        pos = newline + 1;
        read.skipping = false;
      }
      const last = text.lastIndexOf("\n");
      if (last >= pos) {
        for (const line of text.slice(pos, last).split("\n")) {
          read.line++;
          if (line.trim() === "") continue;
          const parsed = parseOpLine(line, file.device);
          if (parsed.ok) ops.push(parsed.op);
          else reportLine(file.name, read, file, read.line, parsed.reason);
        }
        pos = last + 1;
      }
      carry = text.slice(pos);
      read.offset = position - utf8Length(carry);
      if (utf8Length(carry) > MAX_LINE_BYTES) {
        // A line too long to be one of ours: skip to its end without holding it.
        read.line++;
        reportLine(file.name, read, file, read.line, "it is longer than 64 KiB");
        read.offset = position;
        read.skipping = true;
        carry = "";
      }
    }
    // A last line without its end is a copy still arriving: wait for the rest, unless the file
    // will not grow (a conflict copy, or a segment its device has moved on from).
    if (carry !== "" && final && read.cutReportedAt !== size) {
      read.cutReportedAt = size;
      reportLine(file.name, read, file, read.line + 1, "it is cut short");
    }
    return ops;
  }

  async function readWhole(name: string, size: number): Promise<string> {
    let text = "";
    let offset = 0;
    while (offset < size) {
      const chunk = readable(await folder.read(name, offset));
      if (chunk === "") break;
      text += chunk;
      offset += utf8Length(chunk);
    }
    return text;
  }

  /** Reads a device's name (and answers its machine) from its device.json. */
  async function readDeviceFile(device: string, name: string, size: number) {
    const known = deviceFiles.get(name);
    if (known?.size === size) return known.machine;
    const text = await readWhole(name, size);
    let machineOf: string | null = null;
    try {
      const value = parseJsonRefusingPrototypeKeys(text) as Record<string, unknown>;
      if (typeof value.name === "string" && value.name.trim() !== "") {
        deviceNames.set(device, value.name.trim().slice(0, 200));
      }
      if (typeof value.machine === "string") machineOf = value.machine;
    } catch {
      // Not readable (yet): the device is shown by its id.
    }
    deviceFiles.set(name, { size, machine: machineOf });
    return machineOf;
  }

  /** Lists the folder and reads what changed; true when new changes were read. */
  async function readFolder(): Promise<boolean> {
    try {
      listed = await folder.list();
      folderProblem = null;
    } catch (error) {
      folderProblem = { kind: "folder", message: describe(error) };
      return false;
    }
    const files = listed.flatMap((entry) => {
      const file = classifyFile(entry.name);
      return file === null ? [] : [{ file, size: entry.size }];
    });
    const latestSegment = new Map<string, number>();
    for (const { file } of files) {
      if (file.kind === "journal" && !file.copy) {
        latestSegment.set(file.device, Math.max(latestSegment.get(file.device) ?? 0, file.n));
      }
    }
    const present = new Set(files.map(({ file }) => file.name));
    for (const name of reads.keys()) if (!present.has(name)) reads.delete(name);

    let added = false;
    for (const { file, size } of files) {
      try {
        if (file.kind === "device") {
          await readDeviceFile(file.device, file.name, size);
        } else if (file.kind === "snapshot") {
          if (snapshotsRead.get(file.name) === size) continue;
          const parsed = parseSnapshot(await readWhole(file.name, size), file.device);
          const read = reads.get(file.name) ?? {
            offset: 0,
            line: 0,
            skipping: false,
            cutReportedAt: -1,
            problems: [],
          };
          read.problems = [];
          reads.set(file.name, read);
          if (!parsed.ok) {
            // Perhaps a copy still arriving: read again when its size changes.
            read.problems.push({
              kind: "file",
              device: file.device,
              file: file.name,
              message: parsed.reason,
            });
            snapshotsRead.set(file.name, size);
            continue;
          }
          snapshotsRead.set(file.name, size);
          for (const skipped of parsed.skipped) {
            reportLine(file.name, read, file, skipped.entry, skipped.reason);
          }
          if (journal.receive(parsed.snapshot.ops)) added = true;
          journal.covered(file.device, parsed.snapshot.covers);
          if (file.device === self() && !file.copy) {
            ownSnapshot = Math.max(ownSnapshot, file.n);
            // Segments it folded in are gone: their names are not used again.
            if (parsed.snapshot.segment > segment) {
              segment = parsed.snapshot.segment;
              segmentBytes = 0;
            }
          }
        } else {
          const final = file.copy || file.n < (latestSegment.get(file.device) ?? 0);
          const ops = await readJournal(file, size, final);
          if (journal.receive(ops)) added = true;
          if (file.device === self() && !file.copy) ownSegments.set(file.n, size);
          if (file.device === self() && !file.copy && file.n >= segment) {
            segment = file.n;
            segmentBytes = reads.get(file.name)!.offset;
            // A segment ending in a cut-short line (a crash mid-append) is not appended to.
            if (segmentBytes < size || size >= segmentLimit) {
              segment++;
              segmentBytes = 0;
            }
          }
        }
      } catch (error) {
        const read = reads.get(file.name);
        const problem: SyncProblem = {
          kind: "file",
          device: file.device,
          file: file.name,
          message: describe(error),
        };
        if (read) read.problems = [problem];
        else
          reads.set(file.name, {
            offset: 0,
            line: 0,
            skipping: false,
            cutReportedAt: -1,
            problems: [problem],
          });
      }
    }
    return added;
  }

  function applyMerged() {
    recordedSinceApply = false;
    const result = journal.merge(now());
    lastResult = result;
    apply(result.tasks);
  }

  /** Whether every change this device wrote before is in the folder (it may have been reset). */
  const ownChangesPresent = () => (journal.seen().get(self()) ?? 0) >= state.written;

  let reading: Promise<void> | null = null;
  let readAgain = false;

  function onFolderChanged(): Promise<void> {
    if (!started) return Promise.resolve();
    if (reading !== null) {
      readAgain = true;
      return reading;
    }
    reading = (async () => {
      do {
        readAgain = false;
        const added = await readFolder();
        // Own changes too: the store applied each to its list, which may differ from the merge
        // where a change from elsewhere came in between.
        const due = added || recordedSinceApply;
        // The window that writes applies the merge; the other follows the list it stores, so a
        // long merge runs once per change, not once in each window.
        if (due && writer && folderProblem === null && ownChangesPresent()) applyMerged();
      } while (readAgain);
      reading = null;
      notify();
    })();
    return reading;
  }

  /** Our id in use by another machine (a copied home folder): this machine takes a new one. */
  async function checkIdentity() {
    const name = deviceFileName(self());
    const entry = listed.find((e) => e.name === name);
    if (entry === undefined) return;
    const theirs = await readDeviceFile(self(), name, entry.size).catch(() => null);
    if (theirs === null || theirs === machine) return;
    const oldId = self();
    const id = newId();
    // Changes not yet written go out under the new id; those written stay the old id's.
    const pending = state.outbox.flatMap((line) => {
      const parsed = parseOpLine(line.trimEnd(), oldId);
      return parsed.ok ? [parsed.op] : [];
    });
    state = { deviceId: id, lastSeq: 0, written: 0, stamp: state.stamp, outbox: [] };
    hlc = createHlc(now, { wall: state.stamp[0], counter: state.stamp[1] });
    journal = createJournal(id, hlc, now);
    const moved = pending.map((op, index) => ({ ...op, device: id, seq: index + 1 }));
    journal.receive(moved);
    state.outbox = moved.map(encodeOpLine);
    segment = 1;
    segmentBytes = 0;
    ownSnapshot = 0;
    save();
    events.push({ kind: "new-id", oldId, newId: id });
    reads.clear();
    snapshotsRead.clear();
    deviceFiles.clear();
  }

  async function writeDeviceFile() {
    if (!writer) return;
    const text = JSON.stringify({ deviceId: self(), name: deviceName, machine });
    await folder.write(deviceFileName(self()), text).catch((error: unknown) => {
      writeProblem = { kind: "write", message: describe(error) };
    });
  }

  async function start({ turnedOn }: { turnedOn: boolean }) {
    // What the other window recorded meanwhile is kept, not written over.
    catchUp();
    save();
    if (writer) {
      await readFolder();
      await checkIdentity();
      await writeDeviceFile();
    }
    await readFolder();
    catchUp();
    started = true;
    // A device that has recorded nothing yet (its sync state is new: lost, or never kept) has
    // its list as its first changes, as when sync is turned on: merging an empty journal must
    // never empty the list.
    if (turnedOn || state.lastSeq === 0) {
      record(tasksIntent(readList(), now()).intent);
    } else if (folderProblem === null && !ownChangesPresent()) {
      // The folder lost what this device wrote (reset, or another folder): write the list in again.
      events.push({
        kind: "rewritten",
        message:
          "This device's changes were missing from the sync folder, so its list was added again.",
      });
      record(tasksIntent(readList(), now()).intent);
    }
    await flush();
    if (writer && folderProblem === null) applyMerged();
    notify();
  }

  async function setDeviceName(name: string) {
    const trimmed = name.trim();
    if (trimmed === "") return;
    deviceName = trimmed.slice(0, 200);
    await writeDeviceFile();
    notify();
  }

  function readForgotten(): Record<string, number> {
    try {
      const value = parseJsonRefusingPrototypeKeys(storage.getItem(SYNC_FORGOTTEN_KEY) ?? "{}");
      if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
      const forgotten: Record<string, number> = {};
      for (const [id, at] of Object.entries(value)) {
        if (typeof at === "number" && Number.isFinite(at)) forgotten[id] = at;
      }
      return forgotten;
    } catch {
      return {};
    }
  }

  function forget(deviceId: string) {
    if (deviceId === self()) return;
    const device = devices().find((d) => d.id === deviceId);
    if (device === undefined) return;
    const forgotten = { ...readForgotten(), [deviceId]: device.lastChangeAt ?? 0 };
    try {
      storage.setItem(SYNC_FORGOTTEN_KEY, JSON.stringify(forgotten));
    } catch (error) {
      writeProblem = {
        kind: "write",
        message: `the device could not be forgotten: ${describe(error)}`,
      };
    }
    notify();
  }

  /** The devices shown: every one read, but those forgotten that made no change since. */
  function shownDevices(): SyncDevice[] {
    const forgotten = readForgotten();
    return devices().filter(
      (d) => !Object.hasOwn(forgotten, d.id) || (d.lastChangeAt ?? 0) > forgotten[d.id]!,
    );
  }

  let devicesCache: { count: number; devices: SyncDevice[] } | null = null;
  function devices(): SyncDevice[] {
    const ops = journal.ops();
    if (devicesCache?.count !== ops.length) {
      const latest = new Map<string, number>();
      for (const op of ops)
        latest.set(op.device, Math.max(latest.get(op.device) ?? 0, op.stamp.wall));
      devicesCache = { count: ops.length, devices: [] };
      const ids = new Set([...latest.keys(), ...deviceNames.keys(), self()]);
      devicesCache.devices = [...ids].sort().map((id) => ({
        id,
        name: id === self() ? deviceName : (deviceNames.get(id) ?? id.slice(0, 8)),
        lastChangeAt: latest.get(id) ?? null,
        thisDevice: id === self(),
      }));
    }
    return devicesCache.devices.map((d) =>
      d.thisDevice ? { ...d, name: deviceName } : { ...d, name: deviceNames.get(d.id) ?? d.name },
    );
  }

  return {
    start,
    record,
    onFolderChanged,
    flush,
    setDeviceName,
    forget,
    status: () => ({
      deviceId: self(),
      deviceName,
      devices: shownDevices(),
      problems: [
        ...(folderProblem ? [folderProblem] : []),
        ...(writeProblem ? [writeProblem] : []),
        ...events,
        ...[...reads.values()].flatMap((read) => read.problems),
      ],
      notices: lastResult?.notices ?? [],
    }),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
