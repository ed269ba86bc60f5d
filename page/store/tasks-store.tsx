import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from "react";
import { getStartCopyKept } from "../host-commands";
import type { DateKey, Task, TaskResult } from "./task";
import { startOfDay } from "date-fns";
import { getTodayKey } from "./time";
import {
  addTaskToList,
  clearTaskList,
  deleteTaskFromList,
  renameTaskInList,
  reorderPendingInList,
  completedClick,
  runningClick,
} from "./task-operations";
import { createSampleTasks } from "./sample-tasks";
import { recordIntent } from "./intents";
import { TASKS_KEY, type SaveFailure } from "./persistence";
import { createListSync, type ListChange, type ListSync } from "./list-sync";
import { createClock, isPageVisible, runClock, subscribeVisibility, type Clock } from "./clock";
import type { StorageUse } from "./storage-use";

/** The list, the selected date and the operations: changes only when the list or the date does. */
export interface TaskList {
  tasks: Task[];
  pendingTasks: Task[];
  completedTasks: Task[];
  selectedDate: DateKey;
  setSelectedDate: (date: DateKey) => void;
  /** Adds to `date` when given, else to the date new tasks go to (see `followToday`). */
  addTask: (name: string, date?: DateKey) => TaskResult;
  renameTask: (id: string, name: string) => TaskResult;
  toggleTaskRunning: (id: string) => void;
  toggleTaskCompleted: (id: string) => void;
  deleteTask: (id: string) => void;
  reorderPendingTasks: (orderedPending: Task[]) => void;
  loadSampleData: () => void;
  clearAllTasks: () => void;
  /** Applies any pure change of the whole list, saved like the operations above. */
  changeTasks: (change: ListChange) => void;
  /** The list as stored at this moment, for a decision that cannot wait for the next render. */
  readTasks: () => Task[];
}

export interface TasksStore extends TaskList {
  currentTimeMs: number;
}

/** Whether the list is stored: the failure of the last save, and how full storage is. */
export interface SaveStatus {
  failure: SaveFailure | null;
  use: StorageUse | null;
  retrySave: () => void;
}

const TaskListContext = createContext<TaskList | null>(null);
const ClockContext = createContext<Clock | null>(null);
const ViewClockContext = createContext<Clock | null>(null);
const SaveStatusContext = createContext<SaveStatus | null>(null);

/** The page's local storage, or null where the web view denies it. */
function pageStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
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

/**
 * Runs a change whose answer the caller needs at once (add, rename). The answer is the one of
 * the first application, against the list as stored at that moment; a change kept after a
 * failed save is applied again later without asking again.
 */
function applyWithResult(
  sync: ListSync,
  run: (list: Task[]) => { tasks: Task[]; result: TaskResult },
): TaskResult {
  let answer: TaskResult | undefined;
  sync.apply((list) => {
    const { tasks, result } = run(list);
    answer ??= result;
    return tasks;
  });
  return answer ?? { success: false };
}

export interface TasksProviderProps {
  children?: ReactNode;
  /**
   * Keeps `selectedDate` on the current day instead of the day the store was created. The popup
   * sets it: a popup page left loaded past midnight must add to, and list, the new day. The date
   * is re-read when adding and whenever the clock moves, so an added task always gets today's
   * date.
   */
  followToday?: boolean;
}

/** Owns one window's task store: loads and saves the list, follows the other window, ticks. */
export function TasksProvider({ children, followToday = false }: TasksProviderProps) {
  const [sync] = useState(() => createListSync(pageStorage(), { now: Date.now() }));
  useEffect(() => {
    // Until the host says it copied the storage at this start, stored text that cannot be read
    // whole is written over only once a copy of it is kept in local storage.
    let live = true;
    void getStartCopyKept().then((kept) => {
      if (live && kept) sync.startCopyKept();
    });
    return () => {
      live = false;
    };
  }, [sync]);
  const { tasks, failure, use } = useSyncExternalStore(sync.subscribe, sync.read);
  const [selectedDate, setSelectedDateState] = useState<DateKey>(() => getTodayKey(Date.now()));
  const [clock] = useState(() => createClock(Date.now()));
  // What the window draws from: the clock while the page is visible, held still while it is
  // hidden (a closed main window, the popup between clicks), where redrawing is work nobody
  // sees.
  const [viewClock] = useState(() => createClock(clock.read()));
  useEffect(() => {
    const follow = () => {
      if (isPageVisible()) viewClock.set(clock.read());
    };
    const stop = clock.subscribe(follow);
    const stopWatching = subscribeVisibility(follow);
    return () => {
      stop();
      stopWatching();
    };
  }, [clock, viewClock]);
  const visible = useSyncExternalStore(subscribeVisibility, isPageVisible);

  // Add reads the date at once, so a date set earlier in the same event already counts.
  const selectedDateRef = useRef(selectedDate);
  const setSelectedDate = useCallback((date: DateKey) => {
    selectedDateRef.current = date;
    setSelectedDateState(date);
  }, []);

  /** The date new tasks go to: the selected date, or today when following the clock. */
  const dateForNewTask = useCallback((): DateKey => {
    if (!followToday) return selectedDateRef.current;
    const today = getTodayKey(Date.now());
    if (today !== selectedDateRef.current) setSelectedDate(today);
    return today;
  }, [followToday, setSelectedDate]);

  useEffect(() => {
    // Fires only for other windows' writes (a null key: storage was cleared).
    const onStorage = (event: StorageEvent) => {
      if (event.key !== TASKS_KEY && event.key !== null) return;
      // Wakes a sleeping clock too, so what the change shows is counted from now.
      clock.set(Date.now());
      sync.reload();
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, [sync, clock]);

  const isAnyTaskRunning = useMemo(() => tasks.some((task) => task.isRunning), [tasks]);
  // The clock ticks only while a timer runs in a window someone sees: a hidden page does no
  // work each second (the host counts the tray's label). It sleeps until midnight otherwise.
  const ticking = isAnyTaskRunning && visible;
  useEffect(() => {
    // Starting to tick (a start, the window shown) reads the clock at once.
    if (ticking) clock.set(Date.now());
    return runClock(clock, ticking, Date.now);
  }, [ticking, clock]);

  useEffect(() => {
    // Timers stand still while the machine sleeps: read the clock when the user comes back.
    const wake = () => void clock.set(Date.now());
    window.addEventListener("focus", wake);
    return () => window.removeEventListener("focus", wake);
  }, [clock]);

  useEffect(() => {
    if (!followToday) return;
    return clock.subscribe(() => {
      const today = getTodayKey(clock.read());
      if (today !== selectedDateRef.current) setSelectedDate(today);
    });
  }, [followToday, clock, setSelectedDate]);

  const changeTasks = useCallback((change: ListChange) => sync.apply(change), [sync]);
  const readTasks = useCallback(() => sync.read().tasks, [sync]);

  const addTask = useCallback(
    (name: string, on?: DateKey): TaskResult => {
      const date = on ?? dateForNewTask();
      // One id for every application of this add, so a re-applied add is the same task.
      const id = crypto.randomUUID();
      const result = applyWithResult(sync, (list) => addTaskToList(list, name, date, () => id));
      if (result.success) recordIntent({ kind: "add", id, name: name.trim(), date });
      return result;
    },
    [sync, dateForNewTask],
  );

  const renameTask = useCallback(
    (id: string, name: string): TaskResult => {
      const result = applyWithResult(sync, (list) => renameTaskInList(list, id, name));
      if (result.success) recordIntent({ kind: "rename", id, name: name.trim() });
      return result;
    },
    [sync],
  );

  // A click is decided on the list this window shows and applied as what it asks for (start,
  // pause, complete, reopen), never as a flip: a change kept after a failed save is applied
  // again on later lists, where the other window may already have made the same click.
  const toggleTaskRunning = useCallback(
    (id: string) => {
      const now = Date.now();
      clock.set(now);
      const seen = sync.read().tasks;
      const task = seen.find((candidate) => candidate.id === id);
      sync.apply(runningClick(seen, id, now));
      // A completed task never starts: the click changed nothing, so nothing is told.
      if (task !== undefined && (task.isRunning || !task.completed)) {
        recordIntent({ kind: task.isRunning ? "stop" : "start", id, at: now });
      }
    },
    [sync, clock],
  );

  const toggleTaskCompleted = useCallback(
    (id: string) => {
      const now = Date.now();
      const seen = sync.read().tasks;
      const completed = seen.find((task) => task.id === id)?.completed !== true;
      sync.apply(completedClick(seen, id, now));
      recordIntent({ kind: "complete", id, completed, at: now });
    },
    [sync],
  );

  const deleteTask = useCallback(
    (id: string) => {
      sync.apply((list) => deleteTaskFromList(list, id));
      recordIntent({ kind: "delete", id, at: Date.now() });
    },
    [sync],
  );

  const reorderPendingTasks = useCallback(
    (orderedPending: Task[]) => {
      const date = selectedDateRef.current;
      sync.apply((list) => reorderPendingInList(list, date, orderedPending));
      recordIntent({ kind: "reorder", date, ids: orderedPending.map((task) => task.id) });
    },
    [sync],
  );

  const loadSampleData = useCallback(() => {
    const samples = createSampleTasks(Date.now());
    sync.apply(() => samples);
    recordIntent({ kind: "clear", at: Date.now() });
    recordIntent({ kind: "tasks", tasks: samples });
  }, [sync]);
  const clearAllTasks = useCallback(() => {
    sync.apply(clearTaskList);
    recordIntent({ kind: "clear", at: Date.now() });
  }, [sync]);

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
      changeTasks,
      readTasks,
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
      changeTasks,
      readTasks,
    ],
  );

  const saveStatus = useMemo<SaveStatus>(
    () => ({ failure, use, retrySave: sync.retry }),
    [failure, use, sync],
  );

  return (
    <TaskListContext.Provider value={list}>
      <SaveStatusContext.Provider value={saveStatus}>
        <ClockContext.Provider value={clock}>
          <ViewClockContext.Provider value={viewClock}>{children}</ViewClockContext.Provider>
        </ClockContext.Provider>
      </SaveStatusContext.Provider>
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

/** Whether this window's changes are stored, for the save notices. */
export function useSaveStatus(): SaveStatus {
  const status = useContext(SaveStatusContext);
  if (status === null) throw new Error("useTasks must be used inside a TasksProvider");
  return status;
}

/**
 * The store's clock as the window draws it: the last tick while a timer runs. Redraws the
 * caller every second then, while the page is visible.
 */
export function useCurrentTime(): number {
  const clock = useViewClock();
  return useSyncExternalStore(clock.subscribe, clock.read);
}

/**
 * Today's key by the store's clock; the caller redraws only when the day changes (the clock
 * moves at midnight even when no timer runs), not on every tick.
 */
export function useTodayKey(): DateKey {
  const clock = useViewClock();
  return useSyncExternalStore(clock.subscribe, () => getTodayKey(clock.read()));
}

/**
 * The start of today by the store's clock: stable through the day, so the caller redraws only
 * when the day changes. Enough for day arithmetic (yesterday, labels, ranges).
 */
export function useDayStart(): number {
  const clock = useViewClock();
  return useSyncExternalStore(clock.subscribe, () => startOfDay(clock.read()).getTime());
}

/** The clock itself, for code that follows it without redrawing (the menu-bar title). */
export function useStoreClock(): Clock {
  const clock = useContext(ClockContext);
  if (clock === null) throw new Error("useTasks must be used inside a TasksProvider");
  return clock;
}

function useViewClock(): Clock {
  const clock = useContext(ViewClockContext);
  if (clock === null) throw new Error("useTasks must be used inside a TasksProvider");
  return clock;
}

/** The whole store, clock included: the caller redraws on every tick. */
export function useTasks(): TasksStore {
  const list = useTaskList();
  const currentTimeMs = useCurrentTime();
  return useMemo(() => ({ ...list, currentTimeMs }), [list, currentTimeMs]);
}
