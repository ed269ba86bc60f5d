import { useEffect, useMemo, useRef } from "react";
import type { Task } from "./store/task";
import { formatDuration, getTotalFocusSeconds } from "./store/time";
import { useStoreClock, useTaskList } from "./store/tasks-store";
import { updateMenuBarTitle } from "./host-commands";

/** The menu-bar title for the first running task in list order, or "" when none runs. */
export function menuBarTitle(tasks: readonly Task[], now: number): string {
  const running = tasks.find((task) => task.isRunning);
  if (running === undefined) return "";
  return `● ${running.name} · ${formatDuration(getTotalFocusSeconds(running, now))}`;
}

/**
 * Keeps the tray title in step with this window's store: sent after every change of the list,
 * even when the text is unchanged, and on every move of the clock while a task runs. Draws
 * nothing and does not redraw on the tick.
 */
export function MenuBarTitle(): null {
  const { tasks } = useTaskList();
  const clock = useStoreClock();
  // Found once per list change rather than searched for on each tick.
  const running = useMemo(() => tasks.filter((task) => task.isRunning).slice(0, 1), [tasks]);
  const runningRef = useRef(running);

  useEffect(() => {
    runningRef.current = running;
    updateMenuBarTitle(menuBarTitle(running, clock.read()));
  }, [running, clock]);

  useEffect(
    () =>
      clock.subscribe(() => {
        if (runningRef.current.length > 0) {
          updateMenuBarTitle(menuBarTitle(runningRef.current, clock.read()));
        }
      }),
    [clock],
  );
  return null;
}
