import { CircleCheck, Clock, ListTodo } from "lucide-react";
import { useMemo, useState } from "react";
import {
  addLiveTime,
  computeRangeBase,
  getDateKeyDaysAgo,
  type RangePreset,
} from "../../store/analytics";
import type { DateKey } from "../../store/task";
import { useCurrentTime, useDayStart, useTaskList } from "../../store/tasks-store";
import { formatDuration, getTodayKey } from "../../store/time";
import { ToggleGroup, ToggleGroupItem } from "../../widgets/toggle-group";
import { DailyCharts } from "./daily-charts";
import { DateRangePicker } from "./date-range-picker";
import { StatTiles } from "./stat-tiles";

const PRESETS: readonly { value: RangePreset; label: string }[] = [
  { value: "today", label: "Today" },
  { value: "last7", label: "Last 7 Days" },
  { value: "custom", label: "Custom Range" },
];

interface Range {
  start: DateKey;
  end: DateKey;
}

export function OverallAnalyticsPanel() {
  const { tasks } = useTaskList();
  const currentTimeMs = useCurrentTime();
  const [preset, setPreset] = useState<RangePreset>("today");
  const dayStart = useDayStart();
  const [range, setRange] = useState<Range>(() => {
    const today = getTodayKey(dayStart);
    return { start: today, end: today };
  });
  // The walk over every task happens once per list or range change; a tick adds live time only.
  const base = useMemo(
    () => computeRangeBase(tasks, range.start, range.end),
    [tasks, range.start, range.end],
  );
  const stats = addLiveTime(base, currentTimeMs);

  const choosePreset = (next: RangePreset) => {
    setPreset(next);
    // "Custom Range" keeps whatever range is shown and lets the picker change it.
    if (next === "custom") return;
    const today = getTodayKey(dayStart);
    setRange({ start: next === "last7" ? getDateKeyDaysAgo(6, dayStart) : today, end: today });
  };

  return (
    <section aria-label="Overall Analytics" className="flex flex-col gap-5">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h2 className="text-base font-semibold text-foreground">Overall Analytics</h2>
        <ToggleGroup aria-label="Range" value={preset} onValueChange={choosePreset}>
          {PRESETS.map(({ value, label }) => (
            <ToggleGroupItem key={value} value={value} data-preset={value}>
              {label}
            </ToggleGroupItem>
          ))}
        </ToggleGroup>
      </div>
      {preset === "custom" && (
        <div className="flex gap-3">
          <DateRangePicker
            startDate={range.start}
            endDate={range.end}
            onChangeRange={(start, end) => setRange({ start, end })}
          />
        </div>
      )}
      <StatTiles
        tiles={[
          {
            label: "Total Time",
            value: formatDuration(stats.totalSeconds),
            icon: Clock,
            monospace: true,
          },
          { label: "Completed", value: stats.completedCount, icon: CircleCheck },
          { label: "Pending", value: stats.pendingCount, icon: ListTodo },
        ]}
      />
      <DailyCharts dailyStats={stats.dailyStats} />
    </section>
  );
}
