import { ChartColumn, SquareCheckBig } from "lucide-react";
import { lazy, Suspense, useEffect } from "react";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../widgets/tabs";
import { ClearAllButton } from "./clear-all-button";
import { SettingsButton } from "./settings/settings-button";
import { TasksView } from "./tasks/tasks-view";
import { preloadMonthCalendar } from "./tasks/month-calendar-loader";
import { ThemeSwitch } from "./theme-switch";

// Analytics (the charting library) and the date selector's calendar (the date-picker kit) stay
// out of the start: they load once the window has settled after start, or sooner when the user
// heads for them (pointer over or focus on the tab or the Calendar button), so that their first
// opening draws at once.
const loadAnalytics = () => import("./analytics/analytics-view");
const AnalyticsView = lazy(loadAnalytics);
const preloadAnalytics = () => void loadAnalytics();
/** After the popup's page has loaded too, which starts once this window has drawn. */
const PRELOAD_DELAY_MS = 2000;

export function MainLayout() {
  useEffect(() => {
    const timer = setTimeout(() => {
      preloadMonthCalendar();
      preloadAnalytics();
    }, PRELOAD_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
  return (
    <main className="flex min-h-screen flex-col bg-background text-foreground">
      <Tabs defaultValue="tasks" className="flex-1 gap-0">
        {/* Below 31rem the three cells cannot sit in one row, so the tabs go to a second row. */}
        <header className="grid grid-cols-[1fr_auto_1fr] items-center gap-x-3 gap-y-3 border-b border-border px-6 py-3 max-[31rem]:grid-cols-2">
          <h1 className="text-sm font-semibold tracking-tight text-foreground">Norva</h1>
          <TabsList
            aria-label="Main sections"
            className="max-[31rem]:col-span-2 max-[31rem]:row-start-2 max-[31rem]:justify-self-center"
          >
            <TabsTrigger value="tasks">
              <SquareCheckBig className="size-4" />
              Tasks
            </TabsTrigger>
            <TabsTrigger
              value="analytics"
              onPointerEnter={preloadAnalytics}
              onFocus={preloadAnalytics}
            >
              <ChartColumn className="size-4" />
              Analytics
            </TabsTrigger>
          </TabsList>
          <div className="flex items-center justify-end gap-2">
            <SettingsButton />
            <ClearAllButton />
            <ThemeSwitch />
          </div>
        </header>
        <div className="mx-auto flex w-full max-w-3xl flex-1 flex-col p-6">
          <TabsContent value="tasks" className="flex flex-col">
            <TasksView />
          </TabsContent>
          <TabsContent value="analytics" className="flex flex-col">
            <Suspense fallback={null}>
              <AnalyticsView />
            </Suspense>
          </TabsContent>
        </div>
      </Tabs>
    </main>
  );
}
