import { createContext, memo, useContext, useMemo, type ReactNode } from "react";
import { Bar, BarChart, CartesianGrid, Legend, Tooltip, XAxis, YAxis } from "recharts";
import type { Payload as TooltipItem } from "recharts/types/component/DefaultTooltipContent";
import type { DailyHoursPoint, DailyStat } from "../../store/analytics";
import { toDailyHoursPoints } from "../../store/analytics";
import { formatDuration } from "../../store/time";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../widgets/card";
import {
  ChartContainer,
  ChartLegendRow,
  ChartTooltipPanel,
  useFirstDrawAnimation,
  useSteadyRows,
  type ChartConfig,
} from "../../widgets/chart";

// Every day is labelled: seven "30 Nov" labels must fit under a half-width chart of an 800 px
// window, so they are a size smaller than the chart's text and the plot uses the full width.
const CHART_MARGIN = { top: 5, right: 0, bottom: 5, left: 0 };
const DAY_AXIS = {
  dataKey: "label",
  tickLine: false,
  axisLine: false,
  tickMargin: 8,
  interval: 0,
  tick: { fontSize: 11 },
} as const;

const timeChartConfig = {
  hours: { label: "Focus Time", color: "#10b981" },
} satisfies ChartConfig;

const tasksChartConfig = {
  completedCount: { label: "Completed", color: "#10b981" },
  pendingCount: { label: "Pending", color: "#f59e0b" },
} satisfies ChartConfig;

// A short range (the panel opens on a single day) would otherwise draw one bar the width of
// the card; a week of bars stays below this.
const MAX_BAR_WIDTH = 48;

const HOURS_KEYS = ["label", "hours"] as const;
const COUNT_KEYS = ["label", "completedCount", "pendingCount"] as const;

// Each day's exact seconds as of the last tick. The time chart's bars change only when a day's
// hours (two decimals) do; its tooltip reads the exact time from here and follows every second.
const ExactSecondsContext = createContext<ReadonlyMap<string, number>>(new Map());

function ChartCard({
  title,
  description,
  children,
}: {
  title: string;
  description: string;
  children: ReactNode;
}) {
  return (
    <Card>
      <CardHeader className="pb-2">
        <CardTitle className="text-sm font-medium">{title}</CardTitle>
        <CardDescription className="text-xs">{description}</CardDescription>
      </CardHeader>
      <CardContent>{children}</CardContent>
    </Card>
  );
}

interface TooltipContentProps {
  active?: boolean;
  label?: ReactNode;
  payload?: readonly TooltipItem[];
}

/** Tooltip of the time chart: the exact tracked time, not the rounded hours. */
function ExactTimeTooltip({ active, payload, label }: TooltipContentProps) {
  const exactSeconds = useContext(ExactSecondsContext);
  return (
    <ChartTooltipPanel
      active={active}
      payload={payload}
      label={label}
      formatter={(item) => (
        <span className="font-mono font-medium tabular-nums">
          {formatDuration(exactSeconds.get((item.payload as DailyHoursPoint).label) ?? 0)}
        </span>
      )}
    />
  );
}

const TimeChart = memo(function TimeChart({
  points,
  drawingKey,
}: {
  points: readonly DailyHoursPoint[];
  drawingKey: string;
}) {
  const animation = useFirstDrawAnimation(drawingKey);
  return (
    <ChartCard title="Daily Time Spent" description="Hours tracked per day">
      <ChartContainer config={timeChartConfig} className="h-48 w-full">
        <BarChart accessibilityLayer data={points} margin={CHART_MARGIN}>
          <CartesianGrid vertical={false} />
          <XAxis {...DAY_AXIS} />
          <YAxis width={32} tickLine={false} axisLine={false} />
          <Tooltip content={<ExactTimeTooltip />} />
          <Bar
            dataKey="hours"
            fill="var(--color-hours)"
            radius={[6, 6, 0, 0]}
            maxBarSize={MAX_BAR_WIDTH}
            {...animation}
          />
        </BarChart>
      </ChartContainer>
    </ChartCard>
  );
});

const TasksChart = memo(function TasksChart({
  rows,
  drawingKey,
}: {
  rows: readonly DailyStat[];
  drawingKey: string;
}) {
  const animation = useFirstDrawAnimation(drawingKey);
  return (
    <ChartCard title="Daily Tasks" description="Completed vs pending tasks per day">
      <ChartContainer config={tasksChartConfig} className="h-48 w-full">
        <BarChart accessibilityLayer data={rows} margin={CHART_MARGIN}>
          <CartesianGrid vertical={false} />
          <XAxis {...DAY_AXIS} />
          <YAxis width={28} tickLine={false} axisLine={false} allowDecimals={false} />
          <Tooltip
            content={({ active, payload, label }) => (
              <ChartTooltipPanel active={active} payload={payload} label={label} />
            )}
          />
          <Legend content={({ payload }) => <ChartLegendRow payload={payload} />} />
          <Bar
            dataKey="completedCount"
            stackId="tasks"
            fill="var(--color-completedCount)"
            radius={[0, 0, 4, 4]}
            maxBarSize={MAX_BAR_WIDTH}
            {...animation}
          />
          <Bar
            dataKey="pendingCount"
            stackId="tasks"
            fill="var(--color-pendingCount)"
            radius={[4, 4, 0, 0]}
            maxBarSize={MAX_BAR_WIDTH}
            {...animation}
          />
        </BarChart>
      </ChartContainer>
    </ChartCard>
  );
});

/**
 * Both daily charts. `dailyStats` is new every second while a timer runs in the range; the
 * charts are handed new data only when a drawn figure changes, so most ticks redraw neither.
 */
export function DailyCharts({ dailyStats }: { dailyStats: readonly DailyStat[] }) {
  const points = useSteadyRows(
    useMemo(() => toDailyHoursPoints(dailyStats), [dailyStats]),
    HOURS_KEYS,
  );
  const countRows = useSteadyRows(dailyStats, COUNT_KEYS);
  const exactSeconds = useMemo(
    () => new Map(dailyStats.map((day) => [day.label, day.totalSeconds])),
    [dailyStats],
  );
  if (dailyStats.length === 0) return null;
  const drawingKey = `${dailyStats[0]?.dateKey}/${dailyStats.length}`;
  return (
    <ExactSecondsContext.Provider value={exactSeconds}>
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        <TimeChart points={points} drawingKey={drawingKey} />
        <TasksChart rows={countRows} drawingKey={drawingKey} />
      </div>
    </ExactSecondsContext.Provider>
  );
}
