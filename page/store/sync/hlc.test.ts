import { describe, expect, it } from "vitest";
import fc from "fast-check";
import { DAY_MS, compareStamps, createHlc, type Stamp } from "./hlc";

const T0 = Date.UTC(2025, 2, 3, 9, 0, 0);

function fakeClock(start: number) {
  let now = start;
  return { read: () => now, set: (t: number) => void (now = t) };
}

describe("hybrid logical clock", () => {
  it("stamps with the machine's clock while it moves forward", () => {
    const clock = fakeClock(T0);
    const hlc = createHlc(clock.read);
    expect(hlc.tick()).toEqual({ wall: T0, counter: 0 });
    clock.set(T0 + 5);
    expect(hlc.tick()).toEqual({ wall: T0 + 5, counter: 0 });
  });

  it("counts within one millisecond and while the clock is set back", () => {
    const clock = fakeClock(T0);
    const hlc = createHlc(clock.read);
    hlc.tick();
    expect(hlc.tick()).toEqual({ wall: T0, counter: 1 });
    clock.set(T0 - 3_600_000);
    expect(hlc.tick()).toEqual({ wall: T0, counter: 2 });
  });

  it("goes on after the stamp kept from before a restart", () => {
    const clock = fakeClock(T0 - 60_000);
    const hlc = createHlc(clock.read, { wall: T0, counter: 4 });
    expect(hlc.tick()).toEqual({ wall: T0, counter: 5 });
  });

  it("stamps a change made after reading another device's change after it", () => {
    const clock = fakeClock(T0);
    const hlc = createHlc(clock.read);
    hlc.receive({ wall: T0 + 3 * 3_600_000, counter: 7 });
    expect(hlc.tick()).toEqual({ wall: T0 + 3 * 3_600_000, counter: 8 });
  });

  it("is not dragged by a stamp more than the bound ahead of this machine's clock", () => {
    const clock = fakeClock(T0);
    const hlc = createHlc(clock.read);
    hlc.receive({ wall: T0 + DAY_MS + 1, counter: 0 });
    expect(hlc.tick()).toEqual({ wall: T0, counter: 0 });
    hlc.receive({ wall: T0 + DAY_MS, counter: 0 });
    expect(hlc.tick()).toEqual({ wall: T0 + DAY_MS, counter: 1 });
  });

  it("never gives a stamp twice nor one before an earlier one, whatever the clock does", () => {
    const step = fc.oneof(
      fc.record({ kind: fc.constant("clock" as const), to: fc.integer({ min: -1e7, max: 1e7 }) }),
      fc.record({ kind: fc.constant("tick" as const) }),
      fc.record({
        kind: fc.constant("receive" as const),
        wall: fc.integer({ min: -2 * DAY_MS, max: 2 * DAY_MS }),
        counter: fc.nat(5),
      }),
    );
    fc.assert(
      fc.property(fc.array(step, { maxLength: 60 }), (steps) => {
        const clock = fakeClock(T0);
        const hlc = createHlc(clock.read);
        let previous: Stamp | null = null;
        for (const s of steps) {
          if (s.kind === "clock") clock.set(T0 + s.to);
          else if (s.kind === "receive") hlc.receive({ wall: T0 + s.wall, counter: s.counter });
          else {
            const stamp = hlc.tick();
            if (previous !== null) expect(compareStamps(stamp, previous)).toBeGreaterThan(0);
            // Never further ahead of the machine's clock than the bound allows.
            expect(stamp.wall).toBeLessThanOrEqual(Math.max(clock.read(), T0 + 1e7) + DAY_MS);
            previous = stamp;
          }
        }
      }),
    );
  });
});
