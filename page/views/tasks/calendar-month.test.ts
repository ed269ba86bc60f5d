import { describe, expect, it } from "vitest";
import { daysInMonth, formatMonthTitle, leadingBlankCount, shiftMonth } from "./calendar-month";

describe("calendar month arithmetic", () => {
  it.each([
    // year, month (0-based), blanks before day 1, days
    [2025, 9, 3, 31], // October 2025 starts on a Wednesday
    [2024, 1, 4, 29], // leap February
    [2025, 1, 6, 28], // starts on a Saturday
    [2026, 1, 0, 28], // starts on a Sunday
    [2100, 1, 1, 28], // century year that is not a leap year
  ])("%i-%i has %i blanks and %i days", (year, month, blanks, days) => {
    const viewMonth = new Date(year, month, 1);
    expect(leadingBlankCount(viewMonth)).toBe(blanks);
    expect(daysInMonth(viewMonth)).toBe(days);
  });

  it("rolls the year over in both directions", () => {
    expect(shiftMonth(new Date(2025, 11, 1), 1)).toEqual(new Date(2026, 0, 1));
    expect(shiftMonth(new Date(2025, 0, 1), -1)).toEqual(new Date(2024, 11, 1));
  });

  it("writes the month title for en-IN", () => {
    expect(formatMonthTitle(new Date(2025, 11, 1))).toBe("December 2025");
    expect(formatMonthTitle(new Date(2025, 8, 1))).toBe("September 2025");
  });
});
