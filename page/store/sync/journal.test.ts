import { describe, expect, it } from "vitest";
import { createHlc } from "./hlc";
import { createJournal } from "./journal";
import { encodeOpLine, parseOpLine } from "./ops";

const T0 = Date.UTC(2025, 2, 3, 9, 0, 0);

describe("journal", () => {
  it("holds a change read back from its own file once", () => {
    const clock = () => T0;
    const journal = createJournal("self", createHlc(clock), clock);
    // Changes of devices whose ids sort before this one's, read in the order they came.
    journal.receive([
      {
        kind: "add",
        id: "x",
        name: "A",
        date: "2025-03-03",
        device: "zed",
        seq: 1,
        stamp: { wall: T0, counter: 0 },
      },
      {
        kind: "add",
        id: "y",
        name: "B",
        date: "2025-03-03",
        device: "abe",
        seq: 1,
        stamp: { wall: T0, counter: 1 },
      },
    ]);
    const written = journal.record({ kind: "delete", id: "x", at: T0 });
    const readBack = written.map((op) => {
      const parsed = parseOpLine(encodeOpLine(op).trimEnd(), "self");
      if (!parsed.ok) throw new Error(parsed.reason);
      return parsed.op;
    });
    const held = journal.ops().length;
    expect(journal.receive(readBack)).toBe(false);
    expect(journal.ops()).toHaveLength(held);
  });
});
