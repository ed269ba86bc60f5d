import { addDays, startOfDay } from "date-fns";

/**
 * The store's clock: the reading every figure on screen is computed from. It changes every
 * second while a timer runs and the list rarely, so it is kept outside React state and read
 * with `useSyncExternalStore`: a tick redraws only the few components that show live time.
 */
export interface Clock {
  read: () => number;
  /** Moves the clock and tells its readers; false when the time is unchanged. */
  set: (now: number) => boolean;
  subscribe: (listener: () => void) => () => void;
}

export function createClock(start: number): Clock {
  let now = start;
  const listeners = new Set<() => void>();
  return {
    read: () => now,
    set: (next) => {
      if (next === now) return false;
      now = next;
      for (const listener of listeners) listener();
      return true;
    },
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export const TICK_MS = 1000;

/**
 * Milliseconds from `now` until just after the next local midnight, when "today" changes.
 * Calendar arithmetic, so a 23- or 25-hour day around a DST change is right.
 */
export function msUntilNextDay(now: number): number {
  return startOfDay(addDays(now, 1)).getTime() - now + 1;
}

/**
 * Keeps the clock moving: every second while `ticking` (a timer runs and the window is seen),
 * and otherwise asleep until the next local midnight, when "today" moves on although nothing
 * ticks. Whoever wakes it early (the window shown, a change from the other window, the user
 * coming back after the machine slept) sets it and starts it anew. Returns the stop.
 */
export function runClock(clock: Clock, ticking: boolean, readNow: () => number): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const advance = () => void clock.set(readNow());
  if (ticking) {
    timer = setInterval(advance, TICK_MS);
    return () => clearInterval(timer);
  }
  const scheduleMidnight = () => {
    timer = setTimeout(() => {
      advance();
      scheduleMidnight();
    }, msUntilNextDay(readNow()));
  };
  scheduleMidnight();
  return () => clearTimeout(timer);
}

/** Whether the page is seen now: false while its window is hidden or minimised. */
export const isPageVisible = (): boolean =>
  typeof document === "undefined" || document.visibilityState !== "hidden";

/** Calls `listener` whenever the page is shown or hidden; returns the stop. */
export function subscribeVisibility(listener: () => void): () => void {
  document.addEventListener("visibilitychange", listener);
  return () => document.removeEventListener("visibilitychange", listener);
}
