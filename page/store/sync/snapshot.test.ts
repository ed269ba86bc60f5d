import { describe, expect, it } from "vitest";
import fc from "fast-check";
import { mergeOps } from "./merge";
import type { Op } from "./ops";
import { compactOps, encodeSnapshot, parseSnapshot } from "./snapshot";
import { T0, allOps, simulate, stepArbitrary } from "./test-devices";

const FAR = T0 + 365 * 86_400_000;

/** Writes a device's changes up to `covers` as a snapshot file and reads it back. */
function roundTrip(own: readonly Op[], covers: number, device: string): Op[] {
  const upTo = own.filter((op) => op.seq <= covers);
  const last = upTo.reduce((stamp, op) => (op.stamp.wall > stamp.wall ? op.stamp : stamp), {
    wall: T0,
    counter: 0,
  });
  const text = encodeSnapshot({ covers, segment: 1, stamp: last, ops: compactOps(upTo) });
  const parsed = parseSnapshot(text, device);
  if (!parsed.ok) throw new Error(parsed.reason);
  expect(parsed.skipped).toEqual([]);
  return parsed.snapshot.ops;
}

describe("snapshots", () => {
  it("merged with the segments left give the list all the changes give", () => {
    fc.assert(
      fc.property(
        fc.array(stepArbitrary, { minLength: 10, maxLength: 120 }),
        fc.array(fc.nat(), { minLength: 6, maxLength: 6 }),
        (steps, cuts) => {
          const { devices } = simulate(steps);
          const reference = mergeOps(allOps(devices), { now: FAR });
          const parts = devices.flatMap((device, i) => {
            const own = device.written;
            const covers = cuts[i]! % (own.length + 1);
            // The segment that held the snapshot's last changes may still be there, in part.
            const keptFrom = Math.max(0, covers - (cuts[i + 3]! % 4));
            return [...roundTrip(own, covers, device.id), ...own.slice(keptFrom)];
          });
          expect(mergeOps(parts, { now: FAR })).toEqual(reference);
        },
      ),
      { numRuns: 200 },
    );
  });

  it("fold a run's stop into its start and drop a rename a later one replaced", () => {
    const { devices } = simulate([]);
    const journal = devices[0]!.journal;
    journal.record({ kind: "add", id: "x", name: "One", date: "2025-03-03" });
    journal.record({ kind: "rename", id: "x", name: "Two" });
    journal.record({ kind: "rename", id: "x", name: "Three" });
    // The first device's clock reads 90 s before the shared time.
    const at = T0 - 90_000;
    journal.record({ kind: "start", id: "x", at });
    journal.record({ kind: "stop", id: "x", at: at + 30 });
    const folded = compactOps(journal.ops());
    expect(folded.map((op) => op.kind)).toEqual(["add", "rename", "start"]);
    expect(folded[2]).toMatchObject({ kind: "start", at, end: at + 30 });
  });

  it("refuse a file that is not a whole snapshot, and skip a bad entry of a whole one", () => {
    const good = encodeSnapshot({
      covers: 2,
      segment: 3,
      stamp: { wall: T0, counter: 0 },
      ops: [
        {
          kind: "add",
          id: "x",
          name: "A",
          date: "2025-03-03",
          device: "d",
          seq: 1,
          stamp: { wall: T0, counter: 0 },
        },
      ],
    });
    expect(parseSnapshot(good.slice(0, -10), "d")).toMatchObject({ ok: false });
    expect(parseSnapshot('{"format":"other"}', "d")).toMatchObject({ ok: false });
    const withBad = good.replace('"ops":[', '"ops":[{"n":2,"t":[1,0],"op":"add"},');
    const parsed = parseSnapshot(withBad, "d");
    expect(parsed.ok && parsed.skipped.map((s) => s.entry)).toEqual([1]);
    expect(parsed.ok && parsed.snapshot.ops.map((op) => op.seq)).toEqual([1]);
  });
});
