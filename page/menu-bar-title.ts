import { useEffect, useMemo, useSyncExternalStore } from "react";
import type { Task } from "./store/task";
import { formatDuration, getTodayKey, getTotalFocusSeconds } from "./store/time";
import { useStoreClock, useTaskList } from "./store/tasks-store";
import { updateMenuBarTitle, updateTimerState } from "./host-commands";
import type { HostCommandArgs } from "./host-command-table";

/** The menu-bar title for the first running task in list order, or "" when none runs. */
export function menuBarTitle(tasks: readonly Task[], now: number): string {
  const running = tasks.find((task) => task.isRunning);
  if (running === undefined) return "";
  return `● ${running.name} · ${formatDuration(getTotalFocusSeconds(running, now))}`;
}

/** Milliseconds of the run in progress at `now`; never negative, 0 when nothing runs. */
function liveMs(task: Task, now: number): number {
  if (!task.isRunning || task.startedAt === null) return 0;
  return Math.max(0, now - task.startedAt);
}

/**
 * What the host needs to count the tray's label on by itself: the running task (the title's,
 * the first in list order) with its focus time, and today's total focus, both in milliseconds
 * at `now`. The host's whole seconds of these are the title's and the summary's figures.
 */
export function timerState(
  tasks: readonly Task[],
  now: number,
): HostCommandArgs["update_timer_state"] {
  const today = getTodayKey(now);
  let todayFocusMs = 0;
  let todayCounting = false;
  for (const task of tasks) {
    if (task.date !== today) continue;
    todayFocusMs += task.totalFocusTime * 1000 + liveMs(task, now);
    todayCounting ||= task.isRunning;
  }
  const running = tasks.find((task) => task.isRunning);
  return {
    runningId: running?.id ?? null,
    runningName: running?.name ?? null,
    runningFocusMs:
      running === undefined
        ? null
        : Math.floor(running.totalFocusTime * 1000 + liveMs(running, now)),
    todayFocusMs: Math.floor(todayFocusMs),
    todayCounting,
  };
}

/**
 * Keeps the host's tray in step with this window's store: the title and the timer's state are
 * sent after every change of the list (even when the text is unchanged) and when the day
 * changes. The passing seconds are the host's to count, so nothing is sent on the tick. Draws
 * nothing.
 */
export function MenuBarTitle(): null {
  const { tasks } = useTaskList();
  const clock = useStoreClock();
  // Redraws this (which draws nothing) only when the day changes, not on the tick.
  const today = useSyncExternalStore(clock.subscribe, () => getTodayKey(clock.read()));
  // Found once per list change: the title's task.
  const running = useMemo(() => tasks.filter((task) => task.isRunning).slice(0, 1), [tasks]);

  useEffect(() => {
    // Read now, not from the store's clock: a clock asleep in a hidden window lags.
    const now = Date.now();
    updateMenuBarTitle(menuBarTitle(running, now));
    updateTimerState(timerState(tasks, now));
  }, [tasks, running, today]);
  return null;
}
