import type { SyncFolder } from "./sync-engine";

const encoder = new TextEncoder();
const decoder = new TextDecoder();

/**
 * A sync folder in memory, for tests: reads return at most `readLimit` bytes at a time (as the
 * host bounds them), and any call can be made to fail as a missing folder or a full disk would.
 */
export function createMemoryFolder(readLimit = 1 << 20) {
  const files = new Map<string, Uint8Array>();
  const calls: { op: string; name?: string; offset?: number }[] = [];
  let failure: { ops: Set<string>; message: string } | null = null;

  const check = (op: string) => {
    if (failure?.ops.has(op)) throw new Error(failure.message);
  };
  const join = (a: Uint8Array, b: Uint8Array) => {
    const out = new Uint8Array(a.length + b.length);
    out.set(a);
    out.set(b, a.length);
    return out;
  };

  // Answers as the host does, later; a throw inside becomes the rejection.
  const later = <T>(work: () => T) => new Promise<T>((resolve) => resolve(work()));

  const folder: SyncFolder = {
    list: () =>
      later(() => {
        calls.push({ op: "list" });
        check("list");
        return [...files].map(([name, bytes]) => ({ name, size: bytes.length }));
      }),
    read: (name, offset = 0) =>
      later(() => {
        calls.push({ op: "read", name, offset });
        check("read");
        const bytes = files.get(name);
        if (bytes === undefined) throw new Error(`${name} is gone`);
        return decoder.decode(bytes.subarray(offset, offset + readLimit));
      }),
    append: (name, text) =>
      later(() => {
        calls.push({ op: "append", name });
        check("append");
        files.set(name, join(files.get(name) ?? new Uint8Array(), encoder.encode(text)));
      }),
    write: (name, text) =>
      later(() => {
        calls.push({ op: "write", name });
        check("write");
        files.set(name, encoder.encode(text));
      }),
    remove: (name) =>
      later(() => {
        calls.push({ op: "remove", name });
        check("remove");
        files.delete(name);
      }),
  };

  return {
    folder,
    calls,
    text: (name: string) => decoder.decode(files.get(name) ?? new Uint8Array()),
    names: () => [...files.keys()].sort(),
    /** Puts a file as another machine or a sync engine would (bytes may end mid-line). */
    put: (name: string, text: string | Uint8Array) =>
      files.set(name, typeof text === "string" ? encoder.encode(text) : text),
    bytes: (name: string) => files.get(name),
    drop: (name: string) => files.delete(name),
    fail: (ops: string[], message: string) => (failure = { ops: new Set(ops), message }),
    heal: () => (failure = null),
  };
}
