import { usePresence } from "motion/react";
import { useAnimate } from "motion/react-mini";
import { useEffect } from "react";
import { ROW_LEAVE, ROW_TRANSITION } from "./row-motion";

// Longer than the leave spring takes to settle, so the fallback only cuts short a leave that
// lost its frames on a very busy machine.
const LEAVE_FALLBACK_MS = 1000;

/**
 * Plays a row's leave when the list drops it, then lets the list remove it. Motion's own `exit`
 * waits for its animation to settle, and an animation that something else stops never settles:
 * a row that leaves while it is held (a drag or a keyboard grab, ended mid-leave when the other
 * window completed or deleted its task) then stayed in the list for good, invisible but taking
 * its space and holding back every later removal. So the leave runs as a browser animation of
 * its own, outside the values a drag or grab drives, and the row goes when it ends, or after a
 * fallback time at the latest.
 */
export function useRowLeave<T extends Element>() {
  const [scope, animate] = useAnimate<T>();
  const [isPresent, safeToRemove] = usePresence();

  useEffect(() => {
    if (isPresent || !safeToRemove) return;
    const row = scope.current;
    if (!row) {
      safeToRemove();
      return;
    }
    let removed = false;
    const remove = () => {
      if (removed) return;
      removed = true;
      safeToRemove();
    };
    const fallback = setTimeout(remove, LEAVE_FALLBACK_MS);
    const leave = animate(row, ROW_LEAVE, ROW_TRANSITION);
    void leave.then(remove);
    return () => {
      // Back in the list before it went (the other window undid the change): show it again.
      removed = true;
      clearTimeout(fallback);
      leave.cancel();
    };
    // safeToRemove changes with every render of the list; the leave starts once per departure.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [isPresent]);

  return scope;
}
