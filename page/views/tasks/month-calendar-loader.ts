import type { MonthCalendar } from "./month-calendar";

export type MonthCalendarView = typeof MonthCalendar;

let loaded: MonthCalendarView | null = null;
let loading: Promise<MonthCalendarView> | null = null;

/**
 * The calendar carries the date-picker kit and most of date-fns, which the first drawing of the
 * Tasks section does not need. Loaded once; a failed load may be tried again.
 */
export function loadMonthCalendar(): Promise<MonthCalendarView> {
  loading ??= import("./month-calendar").then(
    (module) => (loaded = module.MonthCalendar),
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

/** The calendar if it has loaded, so a selector drawn later opens it at once. */
export function loadedMonthCalendar(): MonthCalendarView | null {
  return loaded;
}

/** Starts the load ahead of use; a failure is met again, and shown, when the calendar opens. */
export function preloadMonthCalendar(): void {
  loadMonthCalendar().catch(() => {});
}
