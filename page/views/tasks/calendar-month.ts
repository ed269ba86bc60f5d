// Months for the month calendar, held as local dates at 00:00 on their first day.

const MONTH_TITLE = new Intl.DateTimeFormat("en-IN", { month: "long", year: "numeric" });

export function firstOfMonth(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), 1);
}

export function formatMonthTitle(viewMonth: Date): string {
  return MONTH_TITLE.format(viewMonth);
}
