import { describe, expect, it } from "vitest";
import { formatMonthTitle } from "./calendar-month";

describe("calendar month", () => {
  it("writes the month title for en-IN", () => {
    expect(formatMonthTitle(new Date(2025, 11, 1))).toBe("December 2025");
    expect(formatMonthTitle(new Date(2025, 8, 1))).toBe("September 2025");
  });
});
