import type { ReactNode } from "react";
import { Bar, BarChart, CartesianGrid, Legend, Tooltip, XAxis, YAxis } from "recharts";
import type { DailyHoursPoint, DailyStat } from "../../store/analytics";
import { toDailyHoursPoints } from "../../store/analytics";
import { formatDuration } from "../../store/time";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../widgets/card";
import {
  ChartContainer,
  ChartLegendRow,
  ChartTooltipPanel,
  type ChartConfig,
} from "../../widgets/chart";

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

/** Tooltip line of the time chart: the exact tracked time, not the rounded hours. */
function exactTime(row: unknown) {
  const point = row as DailyHoursPoint | undefined;
  return (
    <span className="font-mono font-medium tabular-nums">
      {formatDuration(point?.totalSeconds ?? 0)}
    </span>
  );
}

export function DailyCharts({ dailyStats }: { dailyStats: readonly DailyStat[] }) {
  if (dailyStats.length === 0) return null;
  const hoursPoints = toDailyHoursPoints(dailyStats);
  return (
    <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
      <ChartCard title="Daily Time Spent" description="Hours tracked per day">
        <ChartContainer config={timeChartConfig} className="h-48 w-full">
          <BarChart accessibilityLayer data={hoursPoints}>
            <CartesianGrid vertical={false} />
            <XAxis dataKey="label" tickLine={false} axisLine={false} tickMargin={8} />
            <YAxis width={32} tickLine={false} axisLine={false} />
            <Tooltip
              content={({ active, payload, label }) => (
                <ChartTooltipPanel
                  active={active}
                  payload={payload}
                  label={label}
                  formatter={(item) => exactTime(item.payload)}
                />
              )}
            />
            <Bar
              dataKey="hours"
              fill="var(--color-hours)"
              radius={[6, 6, 0, 0]}
              maxBarSize={MAX_BAR_WIDTH}
            />
          </BarChart>
        </ChartContainer>
      </ChartCard>
      <ChartCard title="Daily Tasks" description="Completed vs pending tasks per day">
        <ChartContainer config={tasksChartConfig} className="h-48 w-full">
          <BarChart accessibilityLayer data={[...dailyStats]}>
            <CartesianGrid vertical={false} />
            <XAxis dataKey="label" tickLine={false} axisLine={false} tickMargin={8} />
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
            />
            <Bar
              dataKey="pendingCount"
              stackId="tasks"
              fill="var(--color-pendingCount)"
              radius={[4, 4, 0, 0]}
              maxBarSize={MAX_BAR_WIDTH}
            />
          </BarChart>
        </ChartContainer>
      </ChartCard>
    </div>
  );
}
