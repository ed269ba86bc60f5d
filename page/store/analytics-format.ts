// Texts and chart values derived from tracked seconds and day keys.
import type { DateKey } from "./task";
import { formatDateLabel, parseDateKey } from "./time";

export const DAY_SECONDS = 86400;

const shortDayFormat = new Intl.DateTimeFormat("en-IN", { day: "numeric", month: "short" });

/** Share of a day as percent text: "0%", "<0.1%", one decimal below 10, whole from 10 up. */
export function formatUtilization(seconds: number): string {
  // Multiply before dividing so exact halves (e.g. 10800 s = 12.5 %) stay exact and round up.
  // Negative totals (only damaged stored data holds them) read as no use at all.
  const clamped = Math.min(DAY_SECONDS, Math.max(0, seconds));
  const percent = (clamped * 100) / DAY_SECONDS;
  if (percent === 0) return "0%";
  if (percent < 0.1) return "<0.1%";
  if (percent >= 10) return `${Math.floor(percent + 0.5)}%`;
  const tenths = Math.floor((clamped * 1000) / DAY_SECONDS + 0.5);
  return `${Math.floor(tenths / 10)}.${tenths % 10}%`;
}

/** "Ns used" under a minute, else hours and minutes, hours not capped at 24. */
export function formatUsedTime(seconds: number): string {
  const total = Math.max(0, Math.floor(seconds));
  if (total >= 1 && total <= 59) return `${total}s used`;
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  return `${hours}h ${minutes}m used`;
}

/** Seconds as hours with two decimals, half up, as a plain number (1.50 is 1.5). */
export function toHours(seconds: number): number {
  return Math.floor((seconds * 100) / 3600 + 0.5) / 100;
}

/** Day and short month for the locale, e.g. "5 Dec". */
export function formatShortDayLabel(key: DateKey): string {
  return shortDayFormat.format(parseDateKey(key));
}

/** The range picker's button text: one label for a single day, else "start – end". */
export function formatRangeLabel(start: DateKey, end: DateKey, now: number): string {
  if (start === end) return formatDateLabel(start, now);
  return `${formatDateLabel(start, now)} \u2013 ${formatDateLabel(end, now)}`;
}
