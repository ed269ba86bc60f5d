/**
 * Hybrid logical clock: wall milliseconds from the machine's clock, raised to the latest stamp
 * seen, with a counter for events within one millisecond. Stamps of one device only ever grow,
 * and a change made after reading another device's change is stamped after it, so a machine
 * whose clock is wrong by hours neither loses nor wins every merge.
 */

/** A clock reading on the wire: wall milliseconds and the counter within them. */
export interface Stamp {
  wall: number;
  counter: number;
}

export const DAY_MS = 86_400_000;

/** Orders stamps by wall, then counter; devices break ties where the caller has them. */
export function compareStamps(a: Stamp, b: Stamp): number {
  return a.wall - b.wall || a.counter - b.counter;
}

export interface Hlc {
  /** A new stamp for a local change: later than every stamp given or received before. */
  tick: () => Stamp;
  /**
   * Takes in a stamp read from another device. One more than `maxAheadMs` ahead of this
   * machine's clock is left out: it comes from a clock that is wrong, and following it would
   * stamp every later local change as far in the future.
   */
  receive: (remote: Stamp) => void;
  /** The latest stamp given or received, to keep across restarts. */
  last: () => Stamp;
}

/**
 * A clock reading `readClock` (epoch ms), starting after `last` (the stamp kept from before a
 * restart), so stamps keep growing even when the machine's clock was set back.
 */
export function createHlc(
  readClock: () => number,
  last: Stamp = { wall: 0, counter: 0 },
  maxAheadMs: number = DAY_MS,
): Hlc {
  let latest: Stamp = { ...last };
  return {
    tick() {
      const physical = Math.floor(readClock());
      latest =
        physical > latest.wall
          ? { wall: physical, counter: 0 }
          : { wall: latest.wall, counter: latest.counter + 1 };
      return { ...latest };
    },
    receive(remote) {
      const physical = Math.floor(readClock());
      if (remote.wall > physical + maxAheadMs) return;
      if (compareStamps(remote, latest) > 0) latest = { ...remote };
    },
    last: () => ({ ...latest }),
  };
}
