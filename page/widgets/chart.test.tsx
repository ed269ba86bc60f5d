import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { Bar, BarChart } from "recharts";
import { describe, expect, it } from "vitest";
import { ChartContainer, ChartLegendRow, ChartTooltipPanel } from "./chart";

const config = {
  completedCount: { label: "Completed", color: "#10b981" },
  pendingCount: { label: "Pending", color: "#f59e0b" },
};

const row = { label: "5 Dec", completedCount: 2, pendingCount: 1 };
const item = (dataKey: keyof typeof config, value: number) => ({
  dataKey,
  name: dataKey,
  value,
  color: `var(--color-${dataKey})`,
  payload: row,
  graphicalItemId: dataKey,
});

/** Draws a tooltip or legend body inside a container, as the chart kit would. */
function inContainer(body: ReactNode) {
  return render(
    <ChartContainer config={config}>
      <div>{body}</div>
    </ChartContainer>,
  );
}

describe("ChartContainer", () => {
  it("ties its style to its id and fills its bars with the series colour", () => {
    const { container } = render(
      <ChartContainer id="time" config={{ hours: { label: "Focus Time", color: "#10b981" } }}>
        <BarChart data={[{ hours: 2 }, { hours: 3 }]}>
          <Bar dataKey="hours" fill="var(--color-hours)" isAnimationActive={false} />
        </BarChart>
      </ChartContainer>,
    );
    expect(container.querySelector("[data-slot=chart]")?.getAttribute("data-chart")).toBe(
      "chart-time",
    );
    const bars = container.querySelectorAll(".recharts-bar-rectangle path");
    expect(bars).toHaveLength(2);
    expect(bars[0]?.getAttribute("fill")).toBe("var(--color-hours)");
  });

  it("draws no style element without series and keeps generated ids free of colons", () => {
    const { container } = render(
      <ChartContainer config={{}}>
        <BarChart data={[]} />
      </ChartContainer>,
    );
    expect(container.querySelector("style")).toBeNull();
    expect(container.querySelector("[data-slot=chart]")?.getAttribute("data-chart")).toMatch(
      /^chart-[^:]+$/,
    );
  });
});

describe("ChartTooltipPanel", () => {
  it("lists the hovered day's series in configured order, not the kit's", () => {
    const { container } = inContainer(
      <ChartTooltipPanel
        active
        label="5 Dec"
        payload={[item("pendingCount", 1), item("completedCount", 1234)]}
      />,
    );
    const panel = container.querySelector("[data-slot=chart-tooltip]");
    expect(panel?.firstElementChild?.textContent).toBe("5 Dec");
    const lines = [...(panel?.lastElementChild?.children ?? [])].map((line) => line.textContent);
    expect(lines).toEqual([`Completed${(1234).toLocaleString()}`, "Pending1"]);
  });

  it("shows only the formatter's output when given one", () => {
    const { container } = inContainer(
      <ChartTooltipPanel
        active
        label="5 Dec"
        payload={[item("completedCount", 2)]}
        formatter={(entry) => `exactly ${String(entry.value)}`}
      />,
    );
    const panel = container.querySelector("[data-slot=chart-tooltip]");
    expect(panel?.textContent).toBe("5 Decexactly 2");
    expect(panel?.querySelector("[aria-hidden]")).toBeNull();
  });

  it("draws nothing while inactive or empty", () => {
    const { container } = inContainer(
      <>
        <ChartTooltipPanel active={false} label="5 Dec" payload={[item("completedCount", 2)]} />
        <ChartTooltipPanel active label="5 Dec" payload={[]} />
        <ChartLegendRow payload={[]} />
      </>,
    );
    expect(container.querySelector("[data-slot=chart-tooltip], [data-slot=chart-legend]")).toBe(
      null,
    );
  });

  it("fails outside a container", () => {
    expect(() => render(<ChartTooltipPanel active payload={[]} />)).toThrow(
      "useChart must be used within a <ChartContainer />",
    );
  });
});

describe("ChartLegendRow", () => {
  it("names the series in configured order and skips hidden ones", () => {
    const { container, rerender } = inContainer(
      <ChartLegendRow
        payload={[
          { value: "pendingCount", dataKey: "pendingCount", color: "x" },
          { value: "completedCount", dataKey: "completedCount", color: "y" },
        ]}
      />,
    );
    expect(container.querySelector("[data-slot=chart-legend]")?.textContent).toBe(
      "CompletedPending",
    );
    rerender(
      <ChartContainer config={config}>
        <div>
          <ChartLegendRow
            payload={[
              { value: "completedCount", dataKey: "completedCount", inactive: true },
              { value: "pendingCount", dataKey: "pendingCount" },
            ]}
          />
        </div>
      </ChartContainer>,
    );
    expect(container.querySelector("[data-slot=chart-legend]")?.textContent).toBe("Pending");
  });
});
