import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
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

/** The list, the selected date and the operations: changes only when the list or the date does. */
export interface TaskList {
  tasks: Task[];
  pendingTasks: Task[];
  completedTasks: Task[];
  selectedDate: DateKey;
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

export interface TasksStore extends TaskList {
  currentTimeMs: number;
}

/**
 * The store's clock: the time of the last tick. It changes every second while a timer runs and
 * the list rarely, so it is kept outside React state and read with `useSyncExternalStore`: a tick
 * redraws only the few components that show live time, and React need not search the whole
 * tree for them as it would for a changed context value.
 */
interface Clock {
  read: () => number;
  /** Moves the clock and tells its readers; false when the time is unchanged. */
  set: (now: number) => boolean;
  subscribe: (listener: () => void) => () => void;
}

function createClock(start: number): Clock {
  let now = start;
  const listeners = new Set<() => void>();
  return {
    read: () => now,
    set: (next) => {
      if (next === now) return false;
      now = next;
      for (const listener of listeners) listener();
      return true;
    },
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

const TaskListContext = createContext<TaskList | null>(null);
const ClockContext = createContext<Clock | null>(null);

const TICK_MS = 1000;

/** The menu-bar title for the first running task in list order, or "" when none runs. */
export function menuBarTitle(tasks: readonly Task[], now: number): string {
  const running = tasks.find((task) => task.isRunning);
  if (running === undefined) return "";
  return `● ${running.name} · ${formatDuration(getTotalFocusSeconds(running, now))}`;
}

/** Sends the menu-bar title; the empty title is how the host restores its icon. */
function sendTitle(titleTasks: readonly Task[], now: number) {
  invoke("update_menu_bar_title", { title: menuBarTitle(titleTasks, now) }).catch(() => {});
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
  const [clock] = useState(() => createClock(Date.now()));

  // add and rename answer at once, so they read the list as it is now, not as of the last render.
  const tasksRef = useRef(tasks);
  const selectedDateRef = useRef(selectedDate);
  // The menu-bar title's task, found once per list change rather than searched for on each tick.
  const titleTasks = useMemo(() => {
    const running = tasks.find((task) => task.isRunning);
    return running === undefined ? [] : [running];
  }, [tasks]);
  const titleTasksRef = useRef(titleTasks);
  useLayoutEffect(() => {
    tasksRef.current = tasks;
    selectedDateRef.current = selectedDate;
    titleTasksRef.current = titleTasks;
  }, [tasks, selectedDate, titleTasks]);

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

  const isAnyTaskRunning = titleTasks.length > 0;
  useEffect(() => {
    if (!isAnyTaskRunning) return;
    const advance = () => {
      const moved = clock.set(Date.now());
      if (followToday) {
        const today = getTodayKey();
        if (today !== selectedDateRef.current) setSelectedDate(today);
      }
      return moved;
    };
    // The list change that started the ticking sends its own title (below).
    advance();
    const timer = setInterval(() => {
      if (advance()) sendTitle(titleTasksRef.current, clock.read());
    }, TICK_MS);
    return () => clearInterval(timer);
  }, [isAnyTaskRunning, followToday, setSelectedDate, clock]);

  // Sent after every change of the list, even unchanged, and on every tick (above).
  useEffect(() => sendTitle(titleTasks, clock.read()), [titleTasks, clock]);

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
      clock.set(now);
      commit(toggleRunningInList(tasksRef.current, id, now));
    },
    [commit, clock],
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

  const list = useMemo<TaskList>(
    () => ({
      tasks,
      ...splitByDate(tasks, selectedDate),
      selectedDate,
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

  return (
    <TaskListContext.Provider value={list}>
      <ClockContext.Provider value={clock}>{children}</ClockContext.Provider>
    </TaskListContext.Provider>
  );
}

/**
 * The list and its operations without the clock: a component using only this does not redraw
 * on the tick. Only valid below a `TasksProvider`.
 */
export function useTaskList(): TaskList {
  const list = useContext(TaskListContext);
  if (list === null) throw new Error("useTasks must be used inside a TasksProvider");
  return list;
}

/** The store's clock: the last tick while a timer runs. Redraws the caller every second then. */
export function useCurrentTime(): number {
  const clock = useStoreClock();
  return useSyncExternalStore(clock.subscribe, clock.read);
}

/**
 * Today's key, read from the clock on every drawing; the caller also redraws when a tick finds
 * the day has changed, so "Today" moves past midnight without redrawing every second.
 */
export function useTodayKey(): DateKey {
  const clock = useStoreClock();
  useSyncExternalStore(clock.subscribe, () => getTodayKey(clock.read()));
  return getTodayKey();
}

function useStoreClock(): Clock {
  const clock = useContext(ClockContext);
  if (clock === null) throw new Error("useTasks must be used inside a TasksProvider");
  return clock;
}

/** The whole store, clock included: the caller redraws on every tick. */
export function useTasks(): TasksStore {
  const list = useTaskList();
  const currentTimeMs = useCurrentTime();
  return useMemo(() => ({ ...list, currentTimeMs }), [list, currentTimeMs]);
}
