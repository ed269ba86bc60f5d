import { CircleCheck, Clock, ListTodo } from "lucide-react";
import { useMemo } from "react";
import { computeTodaySummary } from "../../store/analytics";
import { useCurrentTime, useTaskList, useTodayKey } from "../../store/tasks-store";
import { formatDuration } from "../../store/time";
import { Button } from "../../widgets/button";
import { mergeClassNames } from "../../widgets/merge-class-names";
import { Progress } from "../../widgets/progress";
import { StatTiles, statBoxClasses } from "./stat-tiles";
import { TasksBreakdown } from "./tasks-breakdown";

export function TodaySummaryPanel() {
  const { tasks, loadSampleData } = useTaskList();
  const currentTimeMs = useCurrentTime();
  const today = useTodayKey();
  // Today's few tasks are picked out once per list change, not from every task each second.
  const todayTasks = useMemo(() => tasks.filter((task) => task.date === today), [tasks, today]);
  const summary = computeTodaySummary(todayTasks, currentTimeMs, today);
  const totalTime = formatDuration(summary.totalSeconds);
  return (
    <section aria-label="Today's Summary" className="flex flex-col gap-5">
      <div className="flex items-center justify-between">
        <h2 className="text-base font-semibold text-foreground">Today's Summary</h2>
        <Button variant="outline" size="xs" onClick={loadSampleData}>
          Load sample data
        </Button>
      </div>
      <StatTiles
        tiles={[
          { label: "Completed", value: summary.completedItems.length, icon: CircleCheck },
          { label: "Pending", value: summary.pendingItems.length, icon: ListTodo },
          { label: "Total Time", value: totalTime, icon: Clock, monospace: true },
        ]}
      />
      <div className={mergeClassNames(statBoxClasses, "gap-3")}>
        <div className="flex items-center justify-between text-sm">
          <span className="font-medium text-foreground">Daily time utilization</span>
          <span data-figure="utilization" className="font-mono font-semibold tabular-nums">
            {summary.utilizationText}
          </span>
        </div>
        <Progress
          value={summary.utilizationValue}
          aria-label="Daily time utilization"
          trackClassName="h-2.5"
          indicatorClassName="bg-emerald-500"
        />
        <div className="flex items-center justify-between font-mono text-xs text-muted-foreground tabular-nums">
          <span data-figure="used">{summary.usedText}</span>
          <span>24h total</span>
        </div>
      </div>
      <TasksBreakdown
        pendingItems={summary.pendingItems}
        completedItems={summary.completedItems}
        formattedTotalTime={totalTime}
      />
    </section>
  );
}
