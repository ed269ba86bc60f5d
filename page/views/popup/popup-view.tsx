import { ExternalLink, ListTodo, Power, X } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { closePopupWindow, openMainWindow, quitApp } from "../../host-commands";
import type { Task } from "../../store/task";
import { useTaskList, useTodayKey } from "../../store/tasks-store";
import { Button } from "../../widgets/button";
import { AddTaskForm } from "../tasks/add-task-form";
import { DeleteTaskDialog } from "../tasks/delete-task-dialog";
import { PopupTaskRow } from "./popup-task-row";
import { selectPopupTasks } from "./popup-tasks";

export function PopupView() {
  const { tasks, addTask, toggleTaskRunning, toggleTaskCompleted, renameTask, deleteTask } =
    useTaskList();
  const [awaitingDelete, setAwaitingDelete] = useState<Task | null>(null);

  useEffect(() => {
    // Only the rounded panel should be painted; the window's corners stay see-through.
    document.documentElement.style.background = "transparent";
    document.body.style.background = "transparent";
    document.documentElement.classList.add("popup-window");
  }, []);

  // Read on every drawing, and redrawn when a tick finds a new day, so a popup left loaded past
  // midnight moves to the new day. New tasks follow too: this window's store is told to keep to
  // the current day (see main.tsx).
  const todayKey = useTodayKey();
  const listed = useMemo(() => selectPopupTasks(tasks, todayKey), [tasks, todayKey]);

  return (
    <main
      data-slot="popup-view"
      className="flex h-screen w-screen flex-col overflow-hidden rounded-2xl border border-border bg-background text-foreground shadow-xl"
    >
      <header className="flex items-center justify-between border-b border-border px-4 py-3">
        <div className="flex items-center gap-2">
          <h1 className="text-sm font-semibold">Today&apos;s Tasks</h1>
          <span
            data-slot="popup-count"
            className="rounded bg-muted px-1.5 py-0.5 text-xs text-muted-foreground"
          >
            {listed.length}
          </span>
        </div>
        <Button
          variant="ghost"
          size="icon-xs"
          aria-label="Close popup"
          title="Close"
          onClick={closePopupWindow}
        >
          <X className="size-3.5" />
        </Button>
      </header>
      <section className="border-b border-border p-3">
        <AddTaskForm selectedDate={todayKey} displayDate="Today" onAddTask={addTask} />
      </section>
      <div className="flex flex-1 flex-col gap-2 overflow-y-auto p-3">
        {listed.length > 0 ? (
          <ul aria-label="Today's open tasks" className="flex flex-col gap-2">
            {listed.map((task) => (
              <PopupTaskRow
                key={task.id}
                task={task}
                onToggleRunning={toggleTaskRunning}
                onToggleCompleted={toggleTaskCompleted}
                onRename={renameTask}
                onRequestDelete={setAwaitingDelete}
              />
            ))}
          </ul>
        ) : (
          <div className="flex flex-1 flex-col items-center justify-center p-4 text-center">
            <ListTodo aria-hidden="true" className="mb-2 size-6 text-muted-foreground" />
            <p className="text-xs font-medium text-foreground">No pending tasks for today</p>
          </div>
        )}
      </div>
      <footer className="flex items-center gap-2 border-t border-border p-3">
        <Button variant="secondary" className="flex-1" onClick={openMainWindow}>
          <ExternalLink className="size-3.5" />
          Open Full App
        </Button>
        <Button
          variant="ghost"
          aria-label="Quit Norva"
          title="Quit Norva"
          className="text-muted-foreground hover:text-destructive"
          onClick={quitApp}
        >
          <Power className="size-3.5" />
          Quit
        </Button>
      </footer>
      <DeleteTaskDialog
        task={awaitingDelete}
        onDelete={deleteTask}
        onClose={() => setAwaitingDelete(null)}
      />
    </main>
  );
}
