import { CircleCheck, ListTodo } from "lucide-react";
import { useState } from "react";
import type { Task } from "../../store/task";
import { useDayStart, useTaskList, useTodayKey } from "../../store/tasks-store";
import { ArchivedDay } from "../archive/archived-day";
import { formatDateLabel } from "../../store/time";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../../widgets/tabs";
import { AddTaskForm } from "./add-task-form";
import { CompletedTaskList } from "./completed-task-list";
import { DateSelector } from "./date-selector";
import { DeleteTaskDialog } from "./delete-task-dialog";
import { EmptyState } from "./empty-state";
import { PendingTaskList } from "./pending-task-list";

export function TasksView() {
  const {
    tasks,
    pendingTasks,
    completedTasks,
    selectedDate,
    setSelectedDate,
    addTask,
    renameTask,
    toggleTaskRunning,
    toggleTaskCompleted,
    deleteTask,
    reorderPendingTasks,
  } = useTaskList();
  // "Today" and "Yesterday" move past midnight.
  const dayStart = useDayStart();
  const [awaitingDelete, setAwaitingDelete] = useState<Task | null>(null);
  const dayLabel = formatDateLabel(selectedDate, dayStart);
  const todayKey = useTodayKey();

  return (
    <div data-slot="tasks-view" className="flex flex-1 flex-col gap-5">
      <DateSelector selectedDate={selectedDate} onSelectDate={setSelectedDate} />
      <Tabs defaultValue="pending" className="flex-1 gap-4">
        <TabsList aria-label="Task status">
          <TabsTrigger value="pending">Pending ({pendingTasks.length})</TabsTrigger>
          <TabsTrigger value="completed">Completed ({completedTasks.length})</TabsTrigger>
        </TabsList>
        <TabsContent value="pending" className="flex flex-col gap-4">
          <AddTaskForm selectedDate={selectedDate} displayDate={dayLabel} onAddTask={addTask} />
          {pendingTasks.length > 0 ? (
            <PendingTaskList
              tasks={pendingTasks}
              onReorder={reorderPendingTasks}
              onToggleRunning={toggleTaskRunning}
              onToggleCompleted={toggleTaskCompleted}
              onRename={renameTask}
              onRequestDelete={setAwaitingDelete}
            />
          ) : (
            <EmptyState
              icon={ListTodo}
              heading={`No pending tasks for ${dayLabel}`}
              text="Type a task name above to add one for this date."
            />
          )}
        </TabsContent>
        <TabsContent value="completed" className="flex flex-col">
          {completedTasks.length > 0 ? (
            <CompletedTaskList
              tasks={completedTasks}
              onToggleCompleted={toggleTaskCompleted}
              onRename={renameTask}
              onRequestDelete={setAwaitingDelete}
            />
          ) : (
            <EmptyState
              icon={CircleCheck}
              heading={`No completed tasks for ${dayLabel}`}
              text="Check off a pending task to move it here."
            />
          )}
        </TabsContent>
      </Tabs>
      <ArchivedDay date={selectedDate} todayKey={todayKey} listed={tasks} />
      <DeleteTaskDialog
        task={awaitingDelete}
        onDelete={deleteTask}
        onClose={() => setAwaitingDelete(null)}
      />
    </div>
  );
}
