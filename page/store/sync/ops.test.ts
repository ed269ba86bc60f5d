import { describe, expect, it } from "vitest";
import { encodeOpLine, parseOpLine, type Op } from "./ops";

const T = Date.UTC(2025, 2, 3, 9, 0, 0);
const line = (entry: Record<string, unknown>) => JSON.stringify({ n: 3, t: [T, 0], ...entry });

describe("journal lines", () => {
  it.each<[string, Op]>([
    [
      "an add with a whole task",
      {
        kind: "add",
        id: "x",
        name: "Write",
        date: "2025-03-03",
        completed: true,
        runs: [[T - 5000, T - 1000]],
        device: "d",
        seq: 1,
        stamp: { wall: T, counter: 2 },
      },
    ],
    [
      "a delete with what it had seen",
      {
        kind: "delete",
        id: "x",
        seen: new Map([["a", 4]]),
        device: "d",
        seq: 2,
        stamp: { wall: T, counter: 0 },
      },
    ],
    [
      "a stop naming its run",
      {
        kind: "stop",
        id: "x",
        at: T,
        run: "a:4",
        device: "d",
        seq: 5,
        stamp: { wall: T, counter: 0 },
      },
    ],
  ])("read back as written: %s", (_, op) => {
    const text = encodeOpLine(op);
    expect(text.endsWith("\n")).toBe(true);
    expect(parseOpLine(text.slice(0, -1), "d")).toEqual({ ok: true, op });
  });

  it("trims a name as the add form does", () => {
    const parsed = parseOpLine(line({ op: "rename", id: "x", name: "  Plan  " }), "d");
    expect(parsed.ok && parsed.op).toMatchObject({ name: "Plan" });
  });

  it.each([
    ["cut short", line({ op: "add", id: "x", name: "A", date: "2025-03-03" }).slice(0, -4)],
    ["not JSON", "hello"],
    ["an array", "[1,2]"],
    ["a prototype key", `{"n":1,"t":[${T},0],"op":"rename","id":"x","name":"A","__proto__":{}}`],
    [
      "a prototype key deep inside",
      line({ op: "delete", id: "x", seen: JSON.parse('{"constructor":1}') }),
    ],
    ["a task id that names a prototype", line({ op: "rename", id: "__proto__", name: "A" })],
    ["no change number", JSON.stringify({ t: [T, 0], op: "rename", id: "x", name: "A" })],
    ["a change number 0", line({ n: 0, op: "rename", id: "x", name: "A" })],
    ["no stamp", JSON.stringify({ n: 1, op: "rename", id: "x", name: "A" })],
    ["a stamp before 2000", line({ t: [5, 0], op: "rename", id: "x", name: "A" })],
    ["an unknown change", line({ op: "explode", id: "x" })],
    ["an empty name", line({ op: "rename", id: "x", name: "   " })],
    ["a name over 500 characters", line({ op: "rename", id: "x", name: "n".repeat(501) })],
    ["a date that is no day", line({ op: "add", id: "x", name: "A", date: "2025-02-30" })],
    ["a time that is not finite", line({ op: "start", id: "x", at: "NaN" })],
    ["a time before 2000", line({ op: "start", id: "x", at: -1 })],
    ["a time after its stamp", line({ op: "start", id: "x", at: T + 86_400_000 })],
    [
      "a run that ends before it starts",
      line({ op: "add", id: "x", name: "A", date: "2025-03-03", runs: [[T, T - 1]] }),
    ],
    ["a run's end outside a snapshot", line({ op: "start", id: "x", at: T, end: T })],
    [
      "time away that ends before it starts",
      line({ op: "discard", id: "x", since: T, until: T - 1 }),
    ],
    ["a seen device that cannot be one", line({ op: "clear", seen: { "a/b": 1 } })],
    ["a line over 64 KiB", line({ op: "rename", id: "x", name: "A", pad: "p".repeat(70_000) })],
  ])("skips a line that is %s, without throwing", (_, text) => {
    const parsed = parseOpLine(text, "d");
    expect(parsed.ok).toBe(false);
    expect(!parsed.ok && parsed.reason).toMatch(/^(its?|a|the) /);
  });

  it("counts a line's length in bytes, not characters", () => {
    const wide = line({ op: "rename", id: "x", name: "A", pad: "é".repeat(33_000) });
    expect(wide.length).toBeLessThan(64 * 1024);
    expect(parseOpLine(wide, "d")).toEqual({ ok: false, reason: "it is longer than 64 KiB" });
  });
});
