import { describe, expect, it } from "vitest";
import { rangeFromSelection } from "./date-range-picker";

describe("rangeFromSelection", () => {
  const first = new Date(2025, 10, 29);
  const last = new Date(2025, 11, 5);

  it.each([
    ["a full selection", { from: first, to: last }, ["2025-11-29", "2025-12-05"]],
    ["a first day only", { from: first }, ["2025-11-29", "2025-11-29"]],
    ["a first day with an empty end", { from: first, to: undefined }, ["2025-11-29", "2025-11-29"]],
    ["no first day", { from: undefined, to: last }, null],
    ["a cleared selection", undefined, null],
  ])("maps %s", (_, selection, range) => {
    expect(rangeFromSelection(selection)).toEqual(range);
  });
});
