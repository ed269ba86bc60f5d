// The ways of keeping and merging the devices' changes that were measured: our journal of intents
// (JSON lines, merged by replaying them in clock order) and three CRDT libraries, each holding the
// list as a map of tasks with a map of runs. Each writes its files as a device would, and merges
// them back into a list of tasks.
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import * as A from "@automerge/automerge";
import * as Y from "yjs";
import { LoroDoc, LoroMap } from "loro-crdt";
import { mergeOps } from "../../page/store/sync/merge";
import { encodeOpLine, parseOpLine, type Op } from "../../page/store/sync/ops";
import { compactOps, encodeSnapshot, parseSnapshot } from "../../page/store/sync/snapshot";

export const CANDIDATES = ["journal", "automerge", "yjs", "loro"] as const;
export type Candidate = (typeof CANDIDATES)[number];

/** Days after which devices read each other's changes: they work apart within a day. */
const DAY_MS = 86_400_000;

interface TaskShape {
  name: string;
  date: string;
  completed: boolean;
  deleted: boolean;
  runs: Record<string, { start: number; end: number | null }>;
}

/** The changes in the order devices would exchange them: a day at a time, in clock order. */
function byDay(perDevice: Map<string, Op[]>) {
  const all = [...perDevice.values()].flat().sort((a, b) => a.stamp.wall - b.stamp.wall);
  const days: Op[][] = [];
  let current: Op[] = [];
  let dayStart = all[0]?.stamp.wall ?? 0;
  for (const op of all) {
    if (op.stamp.wall - dayStart >= DAY_MS) {
      days.push(current);
      current = [];
      dayStart = op.stamp.wall;
    }
    current.push(op);
  }
  days.push(current);
  return days;
}

const files = (dir: string, prefix: string) =>
  readdirSync(dir)
    .filter((name) => name.startsWith(prefix))
    .map((name) => join(dir, name));

/** Writes each device's journal and snapshot into `dir`. */
export function writeFiles(candidate: Candidate, perDevice: Map<string, Op[]>, dir: string) {
  mkdirSync(dir, { recursive: true });
  if (candidate === "journal") {
    for (const [device, ops] of perDevice) {
      writeFileSync(join(dir, `journal-${device}.jsonl`), ops.map(encodeOpLine).join(""));
      const last = ops[ops.length - 1]!;
      const snapshot = { covers: last.seq, segment: 2, stamp: last.stamp, ops: compactOps(ops) };
      writeFileSync(join(dir, `snapshot-${device}.json`), encodeSnapshot(snapshot));
    }
    return;
  }
  const devices = [...perDevice.keys()];
  const actor = (i: number) => (i + 1).toString(16).padStart(2, "0").repeat(16);
  if (candidate === "automerge") {
    let docs = devices.map((_, i) =>
      A.init<{ tasks: Record<string, TaskShape> }>({ actor: actor(i) }),
    );
    const journals = devices.map(() => [] as Uint8Array[]);
    // The map of tasks is made once, by the first device, and is the first change of its journal.
    docs[0] = A.change(docs[0]!, (d) => void (d.tasks = {}));
    journals[0]!.push(A.getLastLocalChange(docs[0])!);
    docs = docs.map((doc, i) => (i === 0 ? doc : A.merge(doc, docs[0]!)));
    for (const day of byDay(perDevice)) {
      for (const op of day) {
        const i = devices.indexOf(op.device);
        docs[i] = A.change(docs[i]!, (d) => applyShape(d.tasks, op));
        journals[i]!.push(A.getLastLocalChange(docs[i])!);
      }
      docs = docs.map((doc, i) =>
        docs.reduce((acc, other, j) => (i === j ? acc : A.merge(acc, other)), doc),
      );
    }
    devices.forEach((device, i) => {
      writeFileSync(join(dir, `journal-${device}.bin`), concat(journals[i]!));
      writeFileSync(join(dir, `snapshot-${device}.bin`), A.save(docs[i]!));
    });
    // Each change on its own, for reading back.
    devices.forEach((device, i) =>
      writeFileSync(
        join(dir, `lengths-${device}.json`),
        JSON.stringify(journals[i]!.map((c) => c.length)),
      ),
    );
    return;
  }
  if (candidate === "yjs") {
    const docs = devices.map((_, i) => {
      const doc = new Y.Doc();
      doc.clientID = i + 1;
      return doc;
    });
    const journals = devices.map(() => [] as Uint8Array[]);
    docs.forEach((doc, i) =>
      doc.on("update", (update: Uint8Array, origin: unknown) => {
        if (origin !== "remote") journals[i]!.push(update);
      }),
    );
    for (const day of byDay(perDevice)) {
      for (const op of day) {
        const i = devices.indexOf(op.device);
        const doc = docs[i]!;
        doc.transact(() => applyY(doc.getMap("tasks"), op));
      }
      for (const doc of docs) {
        for (const other of docs) {
          if (other === doc) continue;
          Y.applyUpdate(doc, Y.encodeStateAsUpdate(other, Y.encodeStateVector(doc)), "remote");
        }
      }
    }
    devices.forEach((device, i) => {
      writeFileSync(join(dir, `journal-${device}.bin`), concat(journals[i]!));
      writeFileSync(
        join(dir, `lengths-${device}.json`),
        JSON.stringify(journals[i]!.map((c) => c.length)),
      );
      writeFileSync(join(dir, `snapshot-${device}.bin`), Y.encodeStateAsUpdate(docs[i]!));
    });
    return;
  }
  const docs = devices.map((_, i) => {
    const doc = new LoroDoc();
    doc.setPeerId(BigInt(i + 1));
    return doc;
  });
  const journals = devices.map(() => [] as Uint8Array[]);
  for (const day of byDay(perDevice)) {
    for (const op of day) {
      const i = devices.indexOf(op.device);
      const doc = docs[i]!;
      const from = doc.oplogVersion();
      applyLoro(doc.getMap("tasks"), op);
      doc.commit();
      journals[i]!.push(doc.export({ mode: "update", from }));
    }
    for (const doc of docs) {
      for (const other of docs) {
        if (other !== doc) doc.import(other.export({ mode: "update", from: doc.oplogVersion() }));
      }
    }
  }
  devices.forEach((device, i) => {
    writeFileSync(join(dir, `journal-${device}.bin`), concat(journals[i]!));
    writeFileSync(
      join(dir, `lengths-${device}.json`),
      JSON.stringify(journals[i]!.map((c) => c.length)),
    );
    writeFileSync(join(dir, `snapshot-${device}.bin`), docs[i]!.export({ mode: "snapshot" }));
  });
}

function concat(parts: Uint8Array[]) {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

function split(dir: string, device: string) {
  const bytes = new Uint8Array(readFileSync(join(dir, `journal-${device}.bin`)));
  const lengths = JSON.parse(readFileSync(join(dir, `lengths-${device}.json`), "utf8")) as number[];
  let at = 0;
  return lengths.map((n) => bytes.subarray(at, (at += n)));
}

function applyShape(tasks: Record<string, TaskShape>, op: Op) {
  const task = "id" in op ? tasks[op.id] : undefined;
  switch (op.kind) {
    case "add":
      tasks[op.id] = { name: op.name, date: op.date, completed: false, deleted: false, runs: {} };
      break;
    case "rename":
      if (task) task.name = op.name;
      break;
    case "complete":
      if (task) task.completed = op.completed;
      break;
    case "start":
      if (task) task.runs[`${op.device}:${op.seq}`] = { start: op.at, end: null };
      break;
    case "stop":
      if (task && op.run && task.runs[op.run]) task.runs[op.run]!.end = op.at;
      break;
    case "delete":
      if (task) task.deleted = true;
      break;
    default:
      break;
  }
}

function applyY(tasks: Y.Map<Y.Map<unknown>>, op: Op) {
  const task = "id" in op ? tasks.get(op.id) : undefined;
  switch (op.kind) {
    case "add": {
      const map = new Y.Map<unknown>();
      tasks.set(op.id, map);
      map.set("name", op.name);
      map.set("date", op.date);
      map.set("completed", false);
      map.set("runs", new Y.Map());
      break;
    }
    case "rename":
      task?.set("name", op.name);
      break;
    case "complete":
      task?.set("completed", op.completed);
      break;
    case "start":
      (task?.get("runs") as Y.Map<unknown> | undefined)?.set(`${op.device}:${op.seq}`, [
        op.at,
        null,
      ]);
      break;
    case "stop": {
      const runs = task?.get("runs") as Y.Map<[number, number | null]> | undefined;
      const run = op.run ? runs?.get(op.run) : undefined;
      if (run) runs!.set(op.run!, [run[0], op.at]);
      break;
    }
    case "delete":
      task?.set("deleted", true);
      break;
    default:
      break;
  }
}

function applyLoro(tasks: LoroMap, op: Op) {
  const task = "id" in op ? (tasks.get(op.id) as LoroMap | undefined) : undefined;
  switch (op.kind) {
    case "add": {
      const map = tasks.setContainer(op.id, new LoroMap());
      map.set("name", op.name);
      map.set("date", op.date);
      map.set("completed", false);
      map.setContainer("runs", new LoroMap());
      break;
    }
    case "rename":
      task?.set("name", op.name);
      break;
    case "complete":
      task?.set("completed", op.completed);
      break;
    case "start":
      (task?.get("runs") as LoroMap | undefined)?.set(`${op.device}:${op.seq}`, [op.at, null]);
      break;
    case "stop": {
      const runs = task?.get("runs") as LoroMap | undefined;
      const run = op.run ? (runs?.get(op.run) as [number, number | null] | undefined) : undefined;
      if (run) runs!.set(op.run!, [run[0], op.at]);
      break;
    }
    case "delete":
      task?.set("deleted", true);
      break;
    default:
      break;
  }
}

/**
 * Reads the devices' files in `dir` and merges them into a list: from every journal, or from
 * the snapshots. Answers the number of tasks in the list. The libraries' lists are their plain
 * maps; the merge rules of the journal (one timer at a time, kept deletions, unique names) would
 * still have to run over them.
 */
export function mergeFiles(candidate: Candidate, dir: string, from: "journals" | "snapshots") {
  const devices = files(dir, from === "journals" ? "journal-" : "snapshot-").map((path) =>
    path.replace(/^.*(journal|snapshot)-/, "").replace(/\.(jsonl|json|bin)$/, ""),
  );
  if (candidate === "journal") {
    const ops: Op[] = [];
    for (const device of devices) {
      if (from === "journals") {
        const text = readFileSync(join(dir, `journal-${device}.jsonl`), "utf8");
        for (const line of text.split("\n")) {
          if (line === "") continue;
          const parsed = parseOpLine(line, device);
          if (parsed.ok) ops.push(parsed.op);
        }
      } else {
        const parsed = parseSnapshot(
          readFileSync(join(dir, `snapshot-${device}.json`), "utf8"),
          device,
        );
        if (parsed.ok) ops.push(...parsed.snapshot.ops);
      }
    }
    return mergeOps(ops, { now: Date.now() }).tasks.length;
  }
  if (candidate === "automerge") {
    let doc = A.init<{ tasks: Record<string, TaskShape> }>();
    if (from === "journals") {
      [doc] = A.applyChanges(
        doc,
        devices.flatMap((device) => split(dir, device)),
      );
    } else {
      for (const device of devices) {
        doc = A.merge(
          doc,
          A.load(new Uint8Array(readFileSync(join(dir, `snapshot-${device}.bin`)))),
        );
      }
    }
    return Object.keys(A.toJS(doc).tasks ?? {}).length;
  }
  // Every device's updates at once: one at a time, each waits on the others' it depends on.
  const updates = devices.flatMap((device) =>
    from === "journals"
      ? split(dir, device)
      : [new Uint8Array(readFileSync(join(dir, `snapshot-${device}.bin`)))],
  );
  if (candidate === "yjs") {
    const doc = new Y.Doc();
    Y.applyUpdate(doc, Y.mergeUpdates(updates));
    return Object.keys(doc.getMap("tasks").toJSON()).length;
  }
  const doc = new LoroDoc();
  doc.importBatch(updates);
  return Object.keys(doc.getMap("tasks").toJSON() as object).length;
}

/** Bytes on disk of the devices' journals and of their snapshots. */
export function sizes(dir: string) {
  const total = (prefix: string) =>
    files(dir, prefix).reduce((sum, path) => sum + readFileSync(path).length, 0);
  return { journals: total("journal-"), snapshots: total("snapshot-") };
}
