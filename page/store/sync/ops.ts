import type { DateKey } from "../task";
import { EARLIEST_RUN_MS } from "../import-tasks";
import { isValidDateKey } from "../time";
import { TASK_NAME_MAX_LENGTH } from "../../views/tasks/task-name-field";
import type { Stamp } from "./hlc";

/**
 * One change as a device recorded it: what the user asked for ("start A at t"), never the list
 * it produced, so changes made apart on two machines can be put together. `seq` counts the
 * device's changes from 1 without gaps, so a reader knows which of them it has seen.
 */
export type OpBody =
  | {
      kind: "add";
      id: string;
      name: string;
      date: DateKey;
      /** Set when a whole task is added (turning sync on, an import): its state and runs. */
      completed?: boolean;
      runs?: [number, number][];
    }
  | { kind: "rename"; id: string; name: string }
  /** `seen`: the last change of each device read when deleting; runs after them keep the task. */
  | { kind: "delete"; id: string; seen: Map<string, number> }
  | { kind: "complete"; id: string; completed: boolean; at: number }
  /** `end`: the run's own stop, folded in by a snapshot. */
  | { kind: "start"; id: string; at: number; end?: number }
  /** `run`: the run it ends (`runId` of its start); absent when the device knew of none. */
  | { kind: "stop"; id: string; at: number; run?: string }
  | { kind: "reorder"; date: DateKey; ids: string[] }
  | { kind: "discard"; id: string; since: number; until: number }
  | { kind: "clear"; seen: Map<string, number> };

export type Op = OpBody & { device: string; seq: number; stamp: Stamp };

/** The id of the run a start began: its device and change number. */
export const runId = (device: string, seq: number) => `${device}:${seq}`;
/** The id of the `index`th run an add carries. */
export const addedRunId = (device: string, seq: number, index: number) =>
  `${device}:${seq}#${index}`;

/** Longest journal line read, in UTF-8 bytes; a longer one is skipped unread. */
export const MAX_LINE_BYTES = 64 * 1024;
/** How far past its own stamp a recorded time may lie: the page reads its clock just before. */
const AT_SLACK_MS = 60_000;
const MAX_ID_LENGTH = 1024;
const MAX_COUNTER = 1e9;
const FORBIDDEN_KEYS = new Set(["__proto__", "constructor", "prototype"]);
const DEVICE_ID = /^[A-Za-z0-9_-]{1,64}$/;

/** True for a name a device folder may have: ours are UUIDs; never a prototype key. */
export function isDeviceId(value: string): boolean {
  return DEVICE_ID.test(value) && !FORBIDDEN_KEYS.has(value);
}

export type ParsedLine = { ok: true; op: Op } | { ok: false; reason: string };

class Refused extends Error {}
const refuse = (reason: string): never => {
  throw new Refused(reason);
};

/** JSON.parse, refusing any object key that names a prototype. */
export function parseJsonRefusingPrototypeKeys(text: string): unknown {
  return JSON.parse(text, function (this: unknown, key: string, value: unknown) {
    if (FORBIDDEN_KEYS.has(key)) refuse(`it holds the key "${key}"`);
    return value;
  });
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function readSeq(value: unknown): number {
  if (!Number.isSafeInteger(value) || (value as number) < 1) refuse("its change number is not one");
  return value as number;
}

function readStamp(value: unknown): Stamp {
  if (!Array.isArray(value) || value.length !== 2) refuse("it has no clock stamp");
  const [wall, counter] = value as unknown[];
  if (!Number.isSafeInteger(wall) || (wall as number) < EARLIEST_RUN_MS) {
    refuse("its clock stamp is not a time");
  }
  if (
    !Number.isSafeInteger(counter) ||
    (counter as number) < 0 ||
    (counter as number) > MAX_COUNTER
  )
    refuse("its clock stamp is not a time");
  return { wall: wall as number, counter: counter as number };
}

function readId(value: unknown, what = "task id"): string {
  if (typeof value !== "string" || value === "" || value.length > MAX_ID_LENGTH) {
    refuse(`its ${what} is missing or too long`);
  }
  if (FORBIDDEN_KEYS.has(value as string)) refuse(`its ${what} is "${value as string}"`);
  return value as string;
}

/** A name as the add form takes it: trimmed, not empty, within its length. */
function readName(value: unknown): string {
  if (typeof value !== "string") refuse("its name is not text");
  const name = (value as string).trim();
  if (name === "") refuse("its name is empty");
  if (name.length > TASK_NAME_MAX_LENGTH) {
    refuse(`its name is longer than ${TASK_NAME_MAX_LENGTH} characters`);
  }
  return name;
}

function readDate(value: unknown): DateKey {
  if (typeof value !== "string" || !isValidDateKey(value)) refuse("its date is not a real day");
  return value as DateKey;
}

/** A time a change names: finite, not before Norva could have recorded it, nor after its stamp. */
function readTime(value: unknown, stamp: Stamp, what: string): number {
  if (typeof value !== "number" || !Number.isFinite(value)) refuse(`its ${what} is not a time`);
  const at = value as number;
  if (at < EARLIEST_RUN_MS) refuse(`its ${what} is before 2000`);
  if (at > stamp.wall + AT_SLACK_MS) refuse(`its ${what} is after the change was made`);
  return at;
}

function readSeen(value: unknown): Map<string, number> {
  if (!isObject(value)) refuse("it does not say what it had seen");
  const seen = new Map<string, number>();
  for (const [device, seq] of Object.entries(value as Record<string, unknown>)) {
    if (!isDeviceId(device)) refuse("it names a device that cannot be one");
    if (!Number.isSafeInteger(seq) || (seq as number) < 0)
      refuse("it names a change that cannot be one");
    seen.set(device, seq as number);
  }
  return seen;
}

function readBody(value: Record<string, unknown>, stamp: Stamp, endLimit: Stamp | null): OpBody {
  switch (value.op) {
    case "add": {
      const body: OpBody = {
        kind: "add",
        id: readId(value.id),
        name: readName(value.name),
        date: readDate(value.date),
      };
      if (value.completed !== undefined) {
        if (typeof value.completed !== "boolean") refuse("its completed flag is not one");
        body.completed = value.completed as boolean;
      }
      if (value.runs !== undefined) {
        if (!Array.isArray(value.runs)) refuse("its runs are not a list");
        body.runs = (value.runs as unknown[]).map((run) => {
          if (!Array.isArray(run) || run.length !== 2) refuse("a run is not a start and an end");
          const start = readTime((run as unknown[])[0], stamp, "run start");
          const end = readTime((run as unknown[])[1], stamp, "run end");
          if (end < start) refuse("a run ends before it starts");
          return [start, end] as [number, number];
        });
      }
      return body;
    }
    case "rename":
      return { kind: "rename", id: readId(value.id), name: readName(value.name) };
    case "delete":
      return { kind: "delete", id: readId(value.id), seen: readSeen(value.seen) };
    case "complete":
      if (typeof value.completed !== "boolean") refuse("its completed flag is not one");
      return {
        kind: "complete",
        id: readId(value.id),
        completed: value.completed as boolean,
        at: readTime(value.at, stamp, "time"),
      };
    case "start": {
      const body: OpBody = {
        kind: "start",
        id: readId(value.id),
        at: readTime(value.at, stamp, "time"),
      };
      if (value.end !== undefined) {
        // Only a snapshot folds a run's stop into its start; its stamp bounds the end.
        if (endLimit === null) refuse("it carries the end of a run outside a snapshot");
        body.end = readTime(value.end, endLimit as Stamp, "end");
        if (body.end < body.at) refuse("a run ends before it starts");
      }
      return body;
    }
    case "stop": {
      const body: OpBody = {
        kind: "stop",
        id: readId(value.id),
        at: readTime(value.at, stamp, "time"),
      };
      if (value.run !== undefined) body.run = readId(value.run, "run id");
      return body;
    }
    case "reorder": {
      if (!Array.isArray(value.ids)) refuse("its order is not a list");
      return {
        kind: "reorder",
        date: readDate(value.date),
        ids: (value.ids as unknown[]).map((id) => readId(id)),
      };
    }
    case "discard": {
      const since = readTime(value.since, stamp, "start of the time away");
      const until = readTime(value.until, stamp, "end of the time away");
      if (until < since) refuse("the time away ends before it starts");
      return { kind: "discard", id: readId(value.id), since, until };
    }
    case "clear":
      return { kind: "clear", seen: readSeen(value.seen) };
    default:
      return refuse("it is not a change this version of Norva knows");
  }
}

/**
 * One parsed entry of a journal or snapshot, checked as typed input is, for `device`. A snapshot
 * passes its own stamp as `endLimit`, allowing the runs it folded to carry their end.
 */
export function readOp(value: unknown, device: string, endLimit: Stamp | null = null): ParsedLine {
  try {
    if (!isObject(value)) refuse("it is not an object");
    const entry = value as Record<string, unknown>;
    const seq = readSeq(entry.n);
    const stamp = readStamp(entry.t);
    return { ok: true, op: { ...readBody(entry, stamp, endLimit), device, seq, stamp } };
  } catch (error) {
    if (error instanceof Refused) return { ok: false, reason: error.message };
    throw error;
  }
}

/**
 * One journal line (without its newline) as a change of `device`, or why it was skipped. Never
 * throws: a line from a damaged or hostile file is only ever skipped.
 */
export function parseOpLine(line: string, device: string): ParsedLine {
  // Each UTF-16 unit is at most three UTF-8 bytes: only long lines need counting.
  if (line.length * 3 > MAX_LINE_BYTES && utf8Length(line) > MAX_LINE_BYTES) {
    return { ok: false, reason: "it is longer than 64 KiB" };
  }
  let value: unknown;
  try {
    value = parseJsonRefusingPrototypeKeys(line);
  } catch (error) {
    if (error instanceof Refused) return { ok: false, reason: error.message };
    return { ok: false, reason: "it is not JSON (cut short, or not written by Norva)" };
  }
  return readOp(value, device);
}

const encoder = new TextEncoder();
export function utf8Length(text: string): number {
  return encoder.encode(text).length;
}

const seenObject = (seen: Map<string, number>) => Object.fromEntries([...seen].sort());

/** The op as its JSON entry (no device: the file's folder names it), keys in a fixed order. */
export function opEntry(op: Op): Record<string, unknown> {
  const head = { n: op.seq, t: [op.stamp.wall, op.stamp.counter], op: op.kind };
  switch (op.kind) {
    case "add": {
      const entry: Record<string, unknown> = { ...head, id: op.id, name: op.name, date: op.date };
      if (op.completed !== undefined) entry.completed = op.completed;
      if (op.runs !== undefined) entry.runs = op.runs;
      return entry;
    }
    case "rename":
      return { ...head, id: op.id, name: op.name };
    case "delete":
      return { ...head, id: op.id, seen: seenObject(op.seen) };
    case "complete":
      return { ...head, id: op.id, completed: op.completed, at: op.at };
    case "start":
      return op.end === undefined
        ? { ...head, id: op.id, at: op.at }
        : { ...head, id: op.id, at: op.at, end: op.end };
    case "stop":
      return op.run === undefined
        ? { ...head, id: op.id, at: op.at }
        : { ...head, id: op.id, at: op.at, run: op.run };
    case "reorder":
      return { ...head, date: op.date, ids: op.ids };
    case "discard":
      return { ...head, id: op.id, since: op.since, until: op.until };
    case "clear":
      return { ...head, seen: seenObject(op.seen) };
  }
}

/** The op as one journal line, newline included. */
export function encodeOpLine(op: Op): string {
  return `${JSON.stringify(opEntry(op))}\n`;
}
