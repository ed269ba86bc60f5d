import { Tabs, TabsContent, TabsList, TabsTrigger } from "../../widgets/tabs";
import { OverallAnalyticsPanel } from "./overall-analytics-panel";
import { TodaySummaryPanel } from "./today-summary-panel";

/** The Analytics section; panels unmount when hidden, so each visit starts afresh. */
export function AnalyticsView() {
  return (
    <Tabs defaultValue="today" className="flex-1 gap-5">
      <TabsList aria-label="Analytics sections">
        <TabsTrigger value="today">Today's Summary</TabsTrigger>
        <TabsTrigger value="overall">Overall Analytics</TabsTrigger>
      </TabsList>
      <TabsContent value="today">
        <TodaySummaryPanel />
      </TabsContent>
      <TabsContent value="overall">
        <OverallAnalyticsPanel />
      </TabsContent>
    </Tabs>
  );
}

export default AnalyticsView;
