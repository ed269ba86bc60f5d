import {
  createContext,
  useCallback,
  useContext,
  useId,
  useState,
  type ComponentProps,
  type ReactNode,
} from "react";
import { ResponsiveContainer } from "recharts";
import type { LegendPayload } from "recharts/types/component/DefaultLegendContent";
import type { Payload as TooltipItem } from "recharts/types/component/DefaultTooltipContent";
import { mergeClassNames } from "./merge-class-names";

/** Series key → how the series is named in tooltips and legends and the colour of its bars. */
export type ChartConfig = Record<string, { label: string; color: string }>;

interface ChartContextValue {
  config: ChartConfig;
}

const ChartContext = createContext<ChartContextValue | null>(null);

export function useChart(): ChartContextValue {
  const context = useContext(ChartContext);
  if (!context) throw new Error("useChart must be used within a <ChartContainer />");
  return context;
}

// Selector prefix per theme: the light rule applies everywhere, the dark one under ".dark".
const THEME_PREFIXES = ["", ".dark "] as const;

/** One rule per theme setting "--color-<key>" for every series inside the chart's container. */
export function chartStyleRules(chartId: string, config: ChartConfig): string {
  const entries = Object.entries(config);
  if (entries.length === 0) return "";
  const declarations = entries.map(([key, { color }]) => `  --color-${key}: ${color};`).join("\n");
  return THEME_PREFIXES.map(
    (prefix) => `${prefix}[data-chart=${chartId}] {\n${declarations}\n}`,
  ).join("\n");
}

export type ChartContainerProps = Omit<ComponentProps<"div">, "children" | "id"> & {
  id?: string;
  config: ChartConfig;
  initialDimension?: { width: number; height: number };
  children: ComponentProps<typeof ResponsiveContainer>["children"];
};

export function ChartContainer({
  id,
  config,
  initialDimension = { width: 320, height: 200 },
  className,
  children,
  ...props
}: ChartContainerProps) {
  const uniqueId = useId();
  const chartId = `chart-${id ?? uniqueId.replace(/:/g, "")}`;
  const styleRules = chartStyleRules(chartId, config);
  return (
    <ChartContext.Provider value={{ config }}>
      <div
        data-slot="chart"
        data-chart={chartId}
        className={mergeClassNames(
          "flex aspect-video justify-center text-xs",
          // Important: the kit writes its grey tick colour inline.
          "[&_.recharts-cartesian-axis-tick-value]:fill-muted-foreground! [&_.recharts-cartesian-grid_line[stroke='#ccc']]:stroke-border/50",
          // The kit also outlines its hover highlight in grey; only the muted fill is wanted.
          "[&_.recharts-rectangle.recharts-tooltip-cursor]:fill-muted [&_.recharts-rectangle.recharts-tooltip-cursor]:stroke-transparent",
          "[&_.recharts-layer]:outline-hidden [&_.recharts-surface]:outline-hidden",
          className,
        )}
        {...props}
      >
        {styleRules && <style dangerouslySetInnerHTML={{ __html: styleRules }} />}
        <ResponsiveContainer initialDimension={initialDimension}>{children}</ResponsiveContainer>
      </div>
    </ChartContext.Provider>
  );
}

/**
 * `rows`, or the rows of an earlier drawing while they hold the same values under `keys`. A chart
 * handed the same array can skip redrawing when its figures have not changed.
 */
export function useSteadyRows<T extends object>(rows: readonly T[], keys: readonly (keyof T)[]) {
  const [kept, setKept] = useState(rows);
  const same =
    kept === rows ||
    (kept.length === rows.length &&
      kept.every((row, index) => keys.every((key) => row[key] === rows[index]?.[key])));
  if (!same) setKept(rows);
  return same ? kept : rows;
}

/**
 * Animation for a chart's first drawing of a given `drawingKey` (say, its date range) only.
 * Later updates of the same drawing jump to their values: an animation redraws every bar on
 * every frame, which a figure that moves each second would pay for continuously.
 */
export function useFirstDrawAnimation(drawingKey: string) {
  const [settledKey, setSettledKey] = useState<string | null>(null);
  const onAnimationEnd = useCallback(() => setSettledKey(drawingKey), [drawingKey]);
  return { isAnimationActive: settledKey !== drawingKey, onAnimationEnd };
}

type SeriesItem = Pick<TooltipItem, "dataKey" | "name" | "payload"> | LegendPayload;

/** The configuration entry of a tooltip or legend item, and the key it was found under. */
function findSeries(config: ChartConfig, item: SeriesItem) {
  const rawKey = item.dataKey ?? ("name" in item ? item.name : undefined) ?? "value";
  const key = typeof rawKey === "function" ? "value" : String(rawKey);
  const row: unknown = item.payload;
  const fromItem = (item as Record<string, unknown>)[key];
  const fromRow =
    row && typeof row === "object" ? (row as Record<string, unknown>)[key] : undefined;
  const lookupKey =
    typeof fromItem === "string" ? fromItem : typeof fromRow === "string" ? fromRow : key;
  const entry = config[lookupKey] ?? config[key];
  return { key: config[lookupKey] ? lookupKey : key, entry };
}

/** Items in the order the series are configured; the chart kit would otherwise sort by name. */
function inSeriesOrder<T extends SeriesItem>(config: ChartConfig, items: readonly T[]): T[] {
  const order = Object.keys(config);
  const rank = (item: T) => {
    const index = order.indexOf(findSeries(config, item).key);
    return index === -1 ? order.length : index;
  };
  return [...items].sort((a, b) => rank(a) - rank(b));
}

export type ChartTooltipFormatter = (item: TooltipItem, index: number) => ReactNode;

export interface ChartTooltipPanelProps {
  active?: boolean;
  label?: ReactNode;
  payload?: readonly TooltipItem[];
  formatter?: ChartTooltipFormatter;
  className?: string;
}

export function ChartTooltipPanel({
  active,
  label,
  payload,
  formatter,
  className,
}: ChartTooltipPanelProps) {
  const { config } = useChart();
  if (!active || !payload || payload.length === 0) return null;
  const heading = typeof label === "string" ? (config[label]?.label ?? label) : label;
  const items = inSeriesOrder(config, payload).filter((item) => !item.hide);
  return (
    <div
      data-slot="chart-tooltip"
      className={mergeClassNames(
        "grid min-w-32 items-start gap-1.5 rounded-lg border border-border/50 bg-background px-2.5 py-1.5 text-xs shadow-xl",
        className,
      )}
    >
      <div className="font-medium">{heading}</div>
      <div className="grid gap-1.5">
        {items.map((item, index) => {
          const { key, entry } = findSeries(config, item);
          if (formatter) return <div key={key}>{formatter(item, index)}</div>;
          const row: unknown = item.payload;
          const rowFill =
            row && typeof row === "object" && "fill" in row && typeof row.fill === "string"
              ? row.fill
              : undefined;
          const color = rowFill ?? item.color ?? entry?.color;
          return (
            <div key={key} className="flex w-full items-center gap-2">
              <span
                className="size-2.5 shrink-0 rounded-[2px]"
                style={{ backgroundColor: color }}
                aria-hidden
              />
              <span className="text-muted-foreground">{entry?.label ?? item.name}</span>
              <span className="ml-auto font-mono font-medium text-foreground tabular-nums">
                {typeof item.value === "number" ? item.value.toLocaleString() : item.value}
              </span>
            </div>
          );
        })}
      </div>
    </div>
  );
}

export interface ChartLegendRowProps {
  payload?: readonly LegendPayload[];
  className?: string;
}

export function ChartLegendRow({ payload, className }: ChartLegendRowProps) {
  const { config } = useChart();
  if (!payload || payload.length === 0) return null;
  return (
    <div
      data-slot="chart-legend"
      className={mergeClassNames("flex items-center justify-center gap-4 pt-3", className)}
    >
      {inSeriesOrder(config, payload)
        .filter((item) => !item.inactive)
        .map((item) => {
          const { key, entry } = findSeries(config, item);
          return (
            <div key={key} className="flex items-center gap-1.5">
              <span
                className="size-2 shrink-0 rounded-[2px]"
                style={{ backgroundColor: entry?.color ?? item.color }}
                aria-hidden
              />
              <span>{entry?.label ?? item.value}</span>
            </div>
          );
        })}
    </div>
  );
}
