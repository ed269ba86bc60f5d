import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { StrictMode, type ReactNode } from "react";
import { act, render, renderHook } from "@testing-library/react";
import type { Task } from "./task";
import { BACKUP_KEY, TASKS_KEY, serializeTasks } from "./persistence";
import { TasksProvider, useStoreClock, useTasks, useTodayKey } from "./tasks-store";
import { MenuBarTitle } from "../menu-bar-title";
import { makeTask } from "./test-tasks";
import { getTodayKey } from "./time";

// 10:00 local on an ordinary day.
const START = new Date(2025, 5, 15, 10).getTime();
const TODAY = "2025-06-15";

let titles: string[];
/** Every command the page sent, in order. */
let sent: { command: string; args: Record<string, unknown> }[];

beforeEach(() => {
  vi.useFakeTimers({ now: START });
  localStorage.clear();
  titles = [];
  sent = [];
  // A recording stand-in for the native host's message handler.
  window.webkit = {
    messageHandlers: {
      norva: {
        postMessage: ({ command, args }) => {
          sent.push({ command, args });
          if (command === "update_menu_bar_title") titles.push(args.title as string);
          return Promise.resolve(null);
        },
      },
    },
  };
});

afterEach(() => {
  delete window.webkit;
  vi.useRealTimers();
  localStorage.clear();
});

function store(tasks: Task[]): void {
  localStorage.setItem(TASKS_KEY, serializeTasks(tasks));
}

function mount(props: { followToday?: boolean } = {}) {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <TasksProvider {...props}>
      <MenuBarTitle />
      {children}
    </TasksProvider>
  );
  return renderHook(() => useTasks(), { wrapper });
}

const advance = (ms: number) => {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
};
const stored = () => JSON.parse(localStorage.getItem(TASKS_KEY) ?? "null") as Task[];

describe("TasksProvider start-up", () => {
  it("stores and shows the sample tasks on the first run", () => {
    const { result } = mount();
    expect(result.current.tasks.map((task) => task.id)).toEqual([
      "sample-today-1",
      "sample-today-2",
      "sample-today-3",
      "sample-yesterday-1",
    ]);
    expect(stored()).toEqual(result.current.tasks);
    expect(result.current.selectedDate).toBe(TODAY);
    expect(result.current.currentTimeMs).toBe(START);
    expect(result.current.pendingTasks.map((task) => task.id)).toEqual(["sample-today-3"]);
    expect(result.current.completedTasks.map((task) => task.id)).toEqual([
      "sample-today-1",
      "sample-today-2",
    ]);
  });

  it('keeps a cleared list empty on the next start, instead of "[]" bringing the samples back', () => {
    const first = mount();
    act(() => first.result.current.clearAllTasks());
    expect(localStorage.getItem(TASKS_KEY)).toBe("[]");
    first.unmount();
    expect(mount().result.current.tasks).toEqual([]);
    expect(localStorage.getItem(TASKS_KEY)).toBe("[]");
  });

  it("writes the repaired list back at start-up after keeping the unreadable original", () => {
    const text = JSON.stringify([{ ...makeTask({ id: "a" }), completed: "yes" }, { name: 1 }]);
    localStorage.setItem(TASKS_KEY, text);
    const { result } = mount();
    expect(result.current.tasks).toEqual([makeTask({ id: "a" })]);
    expect(localStorage.getItem(BACKUP_KEY)).toBe(text);
    expect(localStorage.getItem(TASKS_KEY)).toBe(serializeTasks([makeTask({ id: "a" })]));
  });

  it("works under strict mode's double start without losing the sample tasks", () => {
    let seen: string[] = [];
    function Probe() {
      const { tasks } = useTasks();
      seen = tasks.map((task) => task.id);
      return null;
    }
    render(
      <StrictMode>
        <TasksProvider>
          <Probe />
        </TasksProvider>
      </StrictMode>,
    );
    expect(seen).toHaveLength(4);
    expect(stored()).toHaveLength(4);
  });
});

describe("stored text that cannot be read whole, with no room to keep a copy of it", () => {
  const text = JSON.stringify([{ ...makeTask({ id: "a" }), completed: "yes" }, { name: 1 }]);
  afterEach(() => vi.restoreAllMocks());

  /** A host answering `get_start_copy` with `answer` (a function: it throws), and full storage. */
  function startWith(answer: unknown) {
    window.webkit = {
      messageHandlers: {
        norva: {
          postMessage: ({ command }) => {
            if (command !== "get_start_copy") return Promise.resolve(null);
            if (typeof answer === "function") throw new Error("unknown command");
            return Promise.resolve(answer);
          },
        },
      },
    };
    localStorage.setItem(TASKS_KEY, text);
    const setItem = localStorage.setItem.bind(localStorage);
    vi.spyOn(Storage.prototype, "setItem").mockImplementation((key, value) => {
      if (key.startsWith(BACKUP_KEY)) throw new DOMException("full", "QuotaExceededError");
      setItem(key, value);
    });
  }

  it.each<[string, unknown]>([
    ["answers that it kept none", { kept: false }],
    ["answers nothing it can read", null],
    ["does not know the command", () => {}],
    ["answers something other than yes", { kept: "true" }],
  ])("is never written over when the host %s", async (_label, answer) => {
    startWith(answer);
    const { result } = mount();
    await act(async () => {});
    act(() => void result.current.addTask("New"));
    await act(async () => {});
    expect(localStorage.getItem(TASKS_KEY)).toBe(text);
    expect(result.current.tasks.map((task) => task.name)).toEqual(["A", "New"]);
  });

  it("is written over once the host says its start copy holds it", async () => {
    startWith({ kept: true });
    mount();
    await act(async () => {});
    expect(localStorage.getItem(TASKS_KEY)).toBe(serializeTasks([makeTask({ id: "a" })]));
  });
});

describe("useTasks", () => {
  it("throws its message outside a provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useTasks())).toThrow(
      "useTasks must be used inside a TasksProvider",
    );
  });
});

describe("operations through the store", () => {
  it("answers add and rename at once and sees its own changes within one event", () => {
    store([]);
    const { result } = mount();
    let answers: unknown[] = [];
    act(() => {
      answers = [
        result.current.addTask(" One "),
        result.current.addTask("one"),
        result.current.addTask("Two"),
        result.current.renameTask("missing", " "),
      ];
    });
    expect(answers).toEqual([
      { success: true },
      { success: false, error: "A task with this name already exists for this date." },
      { success: true },
      { success: false, error: "Task name cannot be empty." },
    ]);
    expect(result.current.pendingTasks.map((task) => [task.name, task.date])).toEqual([
      ["One", TODAY],
      ["Two", TODAY],
    ]);
    expect(stored()).toEqual(result.current.tasks);
  });

  it("adds to the selected date and splits that date's tasks in list order", () => {
    store([
      makeTask({ id: "a", date: "2025-06-10", completed: true }),
      makeTask({ id: "b", date: TODAY }),
      makeTask({ id: "c", date: "2025-06-10" }),
    ]);
    const { result } = mount();
    // Within one event: the popup points the store at today just before adding.
    act(() => {
      result.current.setSelectedDate("2025-06-10");
      result.current.addTask("Late");
    });
    expect(result.current.pendingTasks.map((task) => task.id)).toEqual([
      "c",
      result.current.tasks[3]?.id,
    ]);
    expect(result.current.completedTasks.map((task) => task.id)).toEqual(["a"]);
    const reordered = [...result.current.pendingTasks].reverse();
    act(() => result.current.reorderPendingTasks(reordered));
    expect(result.current.pendingTasks).toEqual(reordered);
    expect(stored().map((task) => task.id)).toEqual(result.current.tasks.map((task) => task.id));
  });

  it("complete, delete and sample data each save the whole list", () => {
    store([makeTask({ id: "a", date: TODAY }), makeTask({ id: "b", date: TODAY })]);
    const { result } = mount();
    act(() => result.current.toggleTaskRunning("a"));
    act(() => result.current.toggleTaskCompleted("a"));
    expect(stored()[0]).toMatchObject({ completed: true, isRunning: false });
    act(() => result.current.deleteTask("b"));
    expect(stored().map((task) => task.id)).toEqual(["a"]);
    act(() => result.current.toggleTaskRunning("a"));
    act(() => result.current.loadSampleData());
    expect(stored()).toHaveLength(4);
    expect(result.current.tasks.some((task) => task.isRunning)).toBe(false);
  });
});

describe("the tick and the menu-bar title", () => {
  it("ticks only while a task runs; tells the host the title and timer on start and pause, never on the tick", () => {
    store([makeTask({ id: "a", name: "Write", date: TODAY, totalFocusTime: 3600 })]);
    const { result } = mount();
    expect(titles).toEqual([""]);

    advance(5000);
    expect(result.current.currentTimeMs).toBe(START);
    expect(titles).toEqual([""]);

    advance(250);
    act(() => result.current.toggleTaskRunning("a"));
    // The previous total shows at once, without waiting for a tick.
    expect(result.current.currentTimeMs).toBe(START + 5250);
    expect(titles).toEqual(["", "● Write · 01:00:00"]);
    expect(sent.filter((m) => m.command === "update_timer_state").at(-1)?.args).toEqual({
      runningId: "a",
      runningName: "Write",
      runningFocusMs: 3_600_000,
      todayFocusMs: 3_600_000,
      todayCounting: true,
    });
    const told = sent.length;

    // One act per second: a single act would batch the ticks into one render.
    for (let second = 1; second <= 5; second++) {
      advance(1000);
      expect(result.current.currentTimeMs).toBe(START + 5250 + second * 1000);
    }
    // The host counts the passing seconds itself.
    expect(sent).toHaveLength(told);

    advance(500);
    act(() => result.current.toggleTaskRunning("a"));
    expect(titles.at(-1)).toBe("");
    expect(sent.filter((m) => m.command === "update_timer_state").at(-1)?.args).toMatchObject({
      runningId: null,
      todayFocusMs: 3_605_000,
      todayCounting: false,
    });
    const count = sent.length;
    const pausedAt = result.current.currentTimeMs;
    advance(10_000);
    expect(sent).toHaveLength(count);
    expect(result.current.currentTimeMs).toBe(pausedAt);
    expect(stored()[0]).toMatchObject({ totalFocusTime: 3605, isRunning: false });
  });

  it("sends the title after every change of the list, even when it is unchanged", () => {
    store([]);
    const { result } = mount();
    act(() => void result.current.addTask("One"));
    act(() => void result.current.renameTask(result.current.tasks[0]?.id ?? "", "Uno"));
    expect(titles).toEqual(["", "", ""]);
  });

  it("shows a timer left running while the page was closed with the time since startedAt", () => {
    store([
      makeTask({
        id: "a",
        name: "Deep work",
        date: TODAY,
        isRunning: true,
        startedAt: START - 65_000,
      }),
    ]);
    mount();
    expect(titles).toEqual(["● Deep work · 00:01:05"]);
  });

  it("keeps working when no host is present", async () => {
    delete window.webkit;
    store([makeTask({ id: "a", date: TODAY })]);
    const { result } = mount();
    act(() => result.current.toggleTaskRunning("a"));
    advance(2000);
    await act(async () => {});
    expect(result.current.currentTimeMs).toBe(START + 2000);
  });
});

describe("a hidden window", () => {
  const setVisibility = (state: DocumentVisibilityState) => {
    Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  };
  afterEach(() => setVisibility("visible"));

  /** The store with its own clock (not the one the window draws from). */
  function mountWithClock(props: { followToday?: boolean } = {}) {
    const wrapper = ({ children }: { children: ReactNode }) => (
      <TasksProvider {...props}>
        <MenuBarTitle />
        {children}
      </TasksProvider>
    );
    return renderHook(() => ({ store: useTasks(), clock: useStoreClock() }), { wrapper });
  }

  it("sleeps while hidden: no tick and nothing sent, and catches up when shown", () => {
    store([makeTask({ id: "a", name: "Write", date: TODAY })]);
    const { result } = mountWithClock();
    act(() => result.current.store.toggleTaskRunning("a"));
    const told = sent.length;
    act(() => setVisibility("hidden"));
    let moves = 0;
    const stop = result.current.clock.subscribe(() => moves++);
    for (let second = 0; second < 10; second++) advance(1000);
    stop();
    expect(moves).toBe(0);
    expect(result.current.clock.read()).toBe(START);
    expect(result.current.store.currentTimeMs).toBe(START);
    expect(sent).toHaveLength(told);

    act(() => setVisibility("visible"));
    expect(result.current.clock.read()).toBe(START + 10_000);
    expect(result.current.store.currentTimeMs).toBe(START + 10_000);
    advance(1000);
    expect(result.current.store.currentTimeMs).toBe(START + 11_000);
    // Shown or hidden, the title and the timer are the host's to count on.
    expect(sent).toHaveLength(told);
  });

  it("wakes while hidden at midnight and on a change from the other window, and tells the host", () => {
    const LATE = new Date(2025, 5, 15, 23, 59, 50).getTime();
    vi.setSystemTime(LATE);
    store([makeTask({ id: "a", name: "Late", date: TODAY, isRunning: true, startedAt: LATE })]);
    const { result } = mountWithClock({ followToday: true });
    act(() => setVisibility("hidden"));
    const timerStates = () => sent.filter((m) => m.command === "update_timer_state");
    const before = timerStates().length;

    advance(5_000);
    expect(result.current.clock.read()).toBe(LATE);
    // A change from the other window wakes the clock at once.
    store([makeTask({ id: "a", name: "Later", date: TODAY, isRunning: true, startedAt: LATE })]);
    act(() => {
      window.dispatchEvent(new StorageEvent("storage", { key: TASKS_KEY }));
    });
    expect(result.current.clock.read()).toBe(LATE + 5_000);
    expect(titles.at(-1)).toBe("● Later · 00:00:05");
    expect(timerStates()).toHaveLength(before + 1);
    expect(timerStates().at(-1)?.args).toMatchObject({ runningName: "Later", todayCounting: true });

    // Past midnight the run is yesterday's: today's total is empty and no longer grows.
    advance(6_000);
    expect(result.current.clock.read()).toBe(LATE + 10_001);
    expect(result.current.store.selectedDate).toBe("2025-06-16");
    expect(timerStates()).toHaveLength(before + 2);
    expect(timerStates().at(-1)?.args).toMatchObject({
      runningName: "Later",
      // At the moment it was sent.
      runningFocusMs: Date.now() - LATE,
      todayFocusMs: 0,
      todayCounting: false,
    });
  });
});

describe("changes from the other window", () => {
  it("reloads on a storage event for the task key and starts ticking for a task started there", () => {
    store([makeTask({ id: "a", name: "Shared", date: TODAY })]);
    const { result } = mount();
    advance(3000);

    store([
      makeTask({ id: "a", name: "Shared", date: TODAY, isRunning: true, startedAt: START + 1000 }),
    ]);
    act(() => {
      window.dispatchEvent(new StorageEvent("storage", { key: "norva-theme" }));
    });
    expect(result.current.tasks[0]?.isRunning).toBe(false);

    act(() => {
      window.dispatchEvent(new StorageEvent("storage", { key: TASKS_KEY }));
    });
    expect(result.current.tasks[0]?.isRunning).toBe(true);
    expect(result.current.currentTimeMs).toBe(START + 3000);
    expect(titles.at(-1)).toBe("● Shared · 00:00:02");
    advance(1000);
    expect(result.current.currentTimeMs).toBe(START + 4000);
  });
});

describe("the selected date across midnight", () => {
  const LATE = new Date(2025, 5, 15, 23, 59, 58).getTime();

  it("stays on the creation day by default, so adds go to the day now called Yesterday", () => {
    vi.setSystemTime(LATE);
    store([makeTask({ id: "a", date: TODAY, isRunning: true, startedAt: LATE })]);
    const { result } = mount();
    advance(5000);
    expect(getTodayKey(Date.now())).toBe("2025-06-16");
    act(() => void result.current.addTask("After midnight"));
    expect(result.current.selectedDate).toBe(TODAY);
    expect(result.current.tasks.at(-1)?.date).toBe(TODAY);
  });

  it("follows the new day with followToday, also without a tick", () => {
    vi.setSystemTime(LATE);
    store([makeTask({ id: "a", date: TODAY })]);
    const { result } = mount({ followToday: true });
    vi.setSystemTime(LATE + 5000);
    act(() => void result.current.addTask("After midnight"));
    expect(result.current.tasks.at(-1)?.date).toBe("2025-06-16");
    expect(result.current.selectedDate).toBe("2025-06-16");
    expect(result.current.pendingTasks.map((task) => task.name)).toEqual(["After midnight"]);
  });

  it("moves to the new day on the tick with followToday", () => {
    vi.setSystemTime(LATE);
    store([makeTask({ id: "a", date: TODAY, isRunning: true, startedAt: LATE })]);
    const { result } = mount({ followToday: true });
    advance(3000);
    expect(result.current.selectedDate).toBe("2025-06-16");
  });

  it("moves today past midnight while no timer runs, in both kinds of window", () => {
    vi.setSystemTime(LATE);
    store([makeTask({ id: "a", date: TODAY })]);
    const wrapper = ({ children }: { children: ReactNode }) => (
      <TasksProvider followToday>{children}</TasksProvider>
    );
    const popup = renderHook(() => ({ store: useTasks(), today: useTodayKey() }), { wrapper });
    const main = renderHook(() => ({ store: useTasks(), today: useTodayKey() }), {
      wrapper: ({ children }: { children: ReactNode }) => <TasksProvider>{children}</TasksProvider>,
    });
    advance(3000);
    expect(popup.result.current.today).toBe("2025-06-16");
    expect(popup.result.current.store.selectedDate).toBe("2025-06-16");
    expect(main.result.current.today).toBe("2025-06-16");
    expect(main.result.current.store.selectedDate).toBe(TODAY);
  });
});
