/** A local calendar day as "YYYY-MM-DD"; equal text is the same day and text order is date order. */
export type DateKey = string;

/** One finished run of a task's timer, in epoch milliseconds; `end` is never before `start`. */
export interface FocusInterval {
  start: number;
  end: number;
}

/**
 * One task on one calendar day. The key order here is also the key order of the stored JSON.
 * `totalFocusTime` holds whole seconds of finished runs only; the live run is added on read.
 */
export interface Task {
  id: string;
  name: string;
  date: DateKey;
  completed: boolean;
  totalFocusTime: number;
  isRunning: boolean;
  startedAt: number | null;
  focusIntervals: FocusInterval[];
}

/** Answer of add and rename; `error` is present only when the form has something to show. */
export interface TaskResult {
  success: boolean;
  error?: string;
}
