import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { invoke } from "../host-bridge";
import type { DateKey, Task, TaskResult } from "./task";
import { formatDuration, getTodayKey, getTotalFocusSeconds } from "./time";
import {
  addTaskToList,
  clearTaskList,
  deleteTaskFromList,
  renameTaskInList,
  reorderPendingInList,
  toggleCompletedInList,
  toggleRunningInList,
} from "./task-operations";
import { createSampleTasks } from "./sample-tasks";
import { TASKS_KEY, loadTasks, saveTasks } from "./persistence";

export interface TasksStore {
  tasks: Task[];
  pendingTasks: Task[];
  completedTasks: Task[];
  selectedDate: DateKey;
  currentTimeMs: number;
  setSelectedDate: (date: DateKey) => void;
  addTask: (name: string) => TaskResult;
  renameTask: (id: string, name: string) => TaskResult;
  toggleTaskRunning: (id: string) => void;
  toggleTaskCompleted: (id: string) => void;
  deleteTask: (id: string) => void;
  reorderPendingTasks: (orderedPending: Task[]) => void;
  loadSampleData: () => void;
  clearAllTasks: () => void;
}

const TasksContext = createContext<TasksStore | null>(null);

const TICK_MS = 1000;

/** The menu-bar title for the first running task in list order, or "" when none runs. */
export function menuBarTitle(tasks: readonly Task[], now: number): string {
  const running = tasks.find((task) => task.isRunning);
  if (running === undefined) return "";
  return `● ${running.name} · ${formatDuration(getTotalFocusSeconds(running, now))}`;
}

/** Splits the selected date's tasks into pending and completed in one pass, in list order. */
function splitByDate(tasks: readonly Task[], date: DateKey) {
  const pendingTasks: Task[] = [];
  const completedTasks: Task[] = [];
  for (const task of tasks) {
    if (task.date !== date) continue;
    (task.completed ? completedTasks : pendingTasks).push(task);
  }
  return { pendingTasks, completedTasks };
}

export interface TasksProviderProps {
  children?: ReactNode;
  /**
   * Keeps `selectedDate` on the current day instead of the day the store was created. The popup
   * sets it: a popup page left loaded past midnight must add to, and list, the new day. The date
   * is re-read when adding and on every tick, so an added task always gets today's date.
   */
  followToday?: boolean;
}

/** Owns one window's task store: loads, saves, reloads on the other window's writes, ticks. */
export function TasksProvider({ children, followToday = false }: TasksProviderProps) {
  const [tasks, setTasks] = useState<Task[]>(() => loadTasks());
  const [selectedDate, setSelectedDateState] = useState<DateKey>(() => getTodayKey());
  const [currentTimeMs, setCurrentTimeMs] = useState(() => Date.now());

  // add and rename answer at once, so they read the list as it is now, not as of the last render.
  const tasksRef = useRef(tasks);
  const selectedDateRef = useRef(selectedDate);
  useLayoutEffect(() => {
    tasksRef.current = tasks;
    selectedDateRef.current = selectedDate;
  }, [tasks, selectedDate]);

  const commit = useCallback((next: Task[]) => {
    if (next === tasksRef.current) return;
    tasksRef.current = next;
    setTasks(next);
  }, []);

  // Takes effect at once, so an add in the same event already uses the new date.
  const setSelectedDate = useCallback((date: DateKey) => {
    selectedDateRef.current = date;
    setSelectedDateState(date);
  }, []);

  /** The date new tasks go to: the selected date, or today when following the clock. */
  const dateForNewTask = useCallback((): DateKey => {
    if (!followToday) return selectedDateRef.current;
    const today = getTodayKey();
    if (today !== selectedDateRef.current) setSelectedDate(today);
    return today;
  }, [followToday, setSelectedDate]);

  useEffect(() => {
    saveTasks(tasks);
  }, [tasks]);

  useEffect(() => {
    // Fires only for other windows' writes; each reload reads the value stored now.
    const onStorage = (event: StorageEvent) => {
      if (event.key === TASKS_KEY) commit(loadTasks());
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, [commit]);

  const isAnyTaskRunning = tasks.some((task) => task.isRunning);
  useEffect(() => {
    if (!isAnyTaskRunning) return;
    const tick = () => {
      setCurrentTimeMs(Date.now());
      if (followToday) {
        const today = getTodayKey();
        if (today !== selectedDateRef.current) setSelectedDate(today);
      }
    };
    tick();
    const timer = setInterval(tick, TICK_MS);
    return () => clearInterval(timer);
  }, [isAnyTaskRunning, followToday, setSelectedDate]);

  useEffect(() => {
    // Sent every time, even unchanged: the empty title is how the host restores its icon.
    invoke("update_menu_bar_title", { title: menuBarTitle(tasks, currentTimeMs) }).catch(() => {});
  }, [tasks, currentTimeMs]);

  const addTask = useCallback(
    (name: string): TaskResult => {
      const { tasks: next, result } = addTaskToList(tasksRef.current, name, dateForNewTask());
      if (result.success) commit(next);
      return result;
    },
    [commit, dateForNewTask],
  );

  const renameTask = useCallback(
    (id: string, name: string): TaskResult => {
      const { tasks: next, result } = renameTaskInList(tasksRef.current, id, name);
      if (result.success) commit(next);
      return result;
    },
    [commit],
  );

  const toggleTaskRunning = useCallback(
    (id: string) => {
      const now = Date.now();
      setCurrentTimeMs(now);
      commit(toggleRunningInList(tasksRef.current, id, now));
    },
    [commit],
  );

  const toggleTaskCompleted = useCallback(
    (id: string) => commit(toggleCompletedInList(tasksRef.current, id, Date.now())),
    [commit],
  );

  const deleteTask = useCallback(
    (id: string) => commit(deleteTaskFromList(tasksRef.current, id)),
    [commit],
  );

  const reorderPendingTasks = useCallback(
    (orderedPending: Task[]) =>
      commit(reorderPendingInList(tasksRef.current, selectedDateRef.current, orderedPending)),
    [commit],
  );

  const loadSampleData = useCallback(() => commit(createSampleTasks()), [commit]);
  const clearAllTasks = useCallback(() => commit(clearTaskList()), [commit]);

  const store = useMemo<TasksStore>(
    () => ({
      tasks,
      ...splitByDate(tasks, selectedDate),
      selectedDate,
      currentTimeMs,
      setSelectedDate,
      addTask,
      renameTask,
      toggleTaskRunning,
      toggleTaskCompleted,
      deleteTask,
      reorderPendingTasks,
      loadSampleData,
      clearAllTasks,
    }),
    [
      tasks,
      selectedDate,
      currentTimeMs,
      setSelectedDate,
      addTask,
      renameTask,
      toggleTaskRunning,
      toggleTaskCompleted,
      deleteTask,
      reorderPendingTasks,
      loadSampleData,
      clearAllTasks,
    ],
  );

  return <TasksContext.Provider value={store}>{children}</TasksContext.Provider>;
}

/** The window's task store; only valid below a `TasksProvider`. */
export function useTasks(): TasksStore {
  const store = useContext(TasksContext);
  if (store === null) throw new Error("useTasks must be used inside a TasksProvider");
  return store;
}
