// Month arithmetic for the month calendar. Months are held as local dates at 00:00 on their first day.

const MONTH_TITLE = new Intl.DateTimeFormat("en-IN", { month: "long", year: "numeric" });

export function firstOfMonth(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), 1);
}

/** The first day of the month `delta` months away; Date rolls the year over for us. */
export function shiftMonth(viewMonth: Date, delta: number): Date {
  return new Date(viewMonth.getFullYear(), viewMonth.getMonth() + delta, 1);
}

export function daysInMonth(viewMonth: Date): number {
  return new Date(viewMonth.getFullYear(), viewMonth.getMonth() + 1, 0).getDate();
}

/** Empty cells before day 1 in a grid whose weeks start on Sunday. */
export function leadingBlankCount(viewMonth: Date): number {
  return firstOfMonth(viewMonth).getDay();
}

export function formatMonthTitle(viewMonth: Date): string {
  return MONTH_TITLE.format(viewMonth);
}
