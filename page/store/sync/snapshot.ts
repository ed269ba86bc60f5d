import type { Stamp } from "./hlc";
import { opEntry, parseJsonRefusingPrototypeKeys, readOp, type Op } from "./ops";

export const SNAPSHOT_FORMAT = "norva-sync-snapshot";
export const SNAPSHOT_VERSION = 1;

/** A device's own changes up to `covers`, folded: what its removed journal segments held. */
export interface Snapshot {
  covers: number;
  /** The first journal segment after the ones folded in: segment names are never used twice. */
  segment: number;
  stamp: Stamp;
  ops: Op[];
}

/**
 * The device's own changes folded so that merging them gives what merging them all did: a run's
 * stop is folded into its start, a rename followed by a later one of the same task is dropped,
 * and a change held twice is kept once. Every other change is kept as it is, since what it does
 * depends on changes of other devices not seen yet.
 */
export function compactOps(own: readonly Op[]): Op[] {
  const sorted = [...own].sort((a, b) => a.seq - b.seq);
  const bySeq = new Map<number, Op>();
  for (const op of sorted) if (!bySeq.has(op.seq)) bySeq.set(op.seq, op);
  const ops = [...bySeq.values()];

  const starts = new Map<string, Op & { kind: "start" }>();
  for (const op of ops) if (op.kind === "start") starts.set(`${op.device}:${op.seq}`, op);
  const lastRename = new Map<string, number>();
  for (const op of ops) if (op.kind === "rename") lastRename.set(op.id, op.seq);

  const ends = new Map<string, number>();
  const folded = new Set<number>();
  for (const op of ops) {
    if (op.kind !== "stop" || op.run === undefined) continue;
    const start = starts.get(op.run);
    if (start === undefined || start.id !== op.id) continue;
    ends.set(op.run, Math.min(ends.get(op.run) ?? Infinity, Math.max(start.at, op.at)));
    folded.add(op.seq);
  }

  const out: Op[] = [];
  for (const op of ops) {
    if (folded.has(op.seq)) continue;
    if (op.kind === "rename" && lastRename.get(op.id) !== op.seq) continue;
    if (op.kind === "start") {
      const end = ends.get(`${op.device}:${op.seq}`);
      if (end !== undefined) {
        out.push({ ...op, end: Math.min(op.end ?? Infinity, end) });
        continue;
      }
    }
    out.push(op);
  }
  return out;
}

/** The snapshot file's text: one JSON document, written whole (replaced atomically). */
export function encodeSnapshot(snapshot: Snapshot): string {
  return JSON.stringify({
    format: SNAPSHOT_FORMAT,
    version: SNAPSHOT_VERSION,
    covers: snapshot.covers,
    segment: snapshot.segment,
    t: [snapshot.stamp.wall, snapshot.stamp.counter],
    ops: snapshot.ops.map(opEntry),
  });
}

export type ParsedSnapshot =
  | { ok: true; snapshot: Snapshot; skipped: { entry: number; reason: string }[] }
  | { ok: false; reason: string };

/**
 * A snapshot file of `device`. Text that is not a whole snapshot (a partial copy still arriving,
 * another program's file) is refused as a whole; a bad entry in a whole one is skipped.
 */
export function parseSnapshot(text: string, device: string): ParsedSnapshot {
  let value: unknown;
  try {
    value = parseJsonRefusingPrototypeKeys(text);
  } catch {
    return { ok: false, reason: "it is not a whole snapshot (cut short, or not written by Norva)" };
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    return { ok: false, reason: "it is not a Norva snapshot" };
  }
  const { format, version, covers, segment, t, ops } = value as Record<string, unknown>;
  if (format !== SNAPSHOT_FORMAT) return { ok: false, reason: "it is not a Norva snapshot" };
  if (version !== SNAPSHOT_VERSION) {
    return { ok: false, reason: "it was written by another version of Norva" };
  }
  if (!Number.isSafeInteger(covers) || (covers as number) < 0 || !Array.isArray(ops)) {
    return { ok: false, reason: "it is damaged" };
  }
  if (!Number.isSafeInteger(segment) || (segment as number) < 1) {
    return { ok: false, reason: "it is damaged" };
  }
  const head = readOp({ n: 1, t, op: "clear", seen: {} }, device);
  if (!head.ok) return { ok: false, reason: "its clock stamp is not a time" };
  const stamp = head.op.stamp;
  const skipped: { entry: number; reason: string }[] = [];
  const read: Op[] = [];
  (ops as unknown[]).forEach((entry, index) => {
    const parsed = readOp(entry, device, stamp);
    if (!parsed.ok) skipped.push({ entry: index + 1, reason: parsed.reason });
    else if (parsed.op.seq > (covers as number)) {
      skipped.push({ entry: index + 1, reason: "it is a change the snapshot does not cover" });
    } else read.push(parsed.op);
  });
  return {
    ok: true,
    snapshot: { covers: covers as number, segment: segment as number, stamp, ops: read },
    skipped,
  };
}
