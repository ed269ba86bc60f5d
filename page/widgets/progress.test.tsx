import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { Progress } from "./progress";

describe("Progress", () => {
  it.each([
    [0, "0%"],
    [64.99, "64.99%"],
    [100, "100%"],
  ])("at %d draws the indicator %s wide, unrounded", (value, width) => {
    render(<Progress value={value} aria-label="Daily time utilization" />);
    const bar = screen.getByRole("progressbar", { name: "Daily time utilization" });
    expect(bar.getAttribute("aria-valuenow")).toBe(String(value));
    const indicator = bar.querySelector<HTMLElement>("[data-slot=progress-indicator]");
    expect(indicator?.style.width).toBe(width);
  });
});
