import type { TaskTimeItem } from "../../store/analytics";
import { mergeClassNames } from "../../widgets/merge-class-names";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../../widgets/tabs";
import { statBoxClasses } from "./stat-tiles";
import { TaskTimeList } from "./task-time-list";

export interface TasksBreakdownProps {
  pendingItems: readonly TaskTimeItem[];
  completedItems: readonly TaskTimeItem[];
  formattedTotalTime: string;
}

export function TasksBreakdown({
  pendingItems,
  completedItems,
  formattedTotalTime,
}: TasksBreakdownProps) {
  return (
    <div className={mergeClassNames(statBoxClasses, "gap-3")}>
      <div className="flex items-center justify-between text-xs">
        <span className="font-medium text-foreground">Tasks Breakdown</span>
        <span className="font-mono text-muted-foreground tabular-nums">{formattedTotalTime}</span>
      </div>
      <Tabs defaultValue="pending" className="gap-3">
        <TabsList aria-label="Tasks breakdown status">
          <TabsTrigger value="pending">Pending ({pendingItems.length})</TabsTrigger>
          <TabsTrigger value="completed">Completed ({completedItems.length})</TabsTrigger>
        </TabsList>
        <TabsContent value="pending">
          <TaskTimeList items={pendingItems} emptyMessage="No pending tasks for today." />
        </TabsContent>
        <TabsContent value="completed">
          <TaskTimeList items={completedItems} emptyMessage="No completed tasks for today." />
        </TabsContent>
      </Tabs>
    </div>
  );
}
