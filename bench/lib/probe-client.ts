// Client of the probe library (probe/probe.cpp) preloaded into a running program: runs an async
// function body in one of its real pages and returns the result, or shows or hides the window
// that holds a page.
import { connect, type Socket } from "node:net";
import { setTimeout as sleep } from "node:timers/promises";

export type ViewName = "main" | "popup";

export interface ProbeClient {
  /** Runs `body` as an async function in the page of `view`; resolves with its JSON result. */
  evaluate<T = unknown>(view: ViewName, body: string, timeoutMs?: number): Promise<T>;
  /** Shows (raised and focused) or hides the toplevel window holding `view`. */
  setWindow(view: ViewName, state: "show" | "hide", timeoutMs?: number): Promise<void>;
  close(): void;
}

interface Answer {
  id: number;
  ok: boolean;
  value?: unknown;
  error?: string;
}

/** Connects to the probe's socket, retrying while the program starts. */
export async function connectProbe(socketPath: string, timeoutMs = 20_000): Promise<ProbeClient> {
  const deadline = Date.now() + timeoutMs;
  let socket: Socket | undefined;
  while (!socket) {
    try {
      socket = await new Promise<Socket>((resolve, reject) => {
        const s = connect(socketPath, () => resolve(s));
        s.once("error", reject);
      });
    } catch (error) {
      if (Date.now() > deadline) {
        throw new Error(`probe socket ${socketPath}: ${String(error)}`, { cause: error });
      }
      await sleep(5);
    }
  }
  const live = socket;
  const pending = new Map<number, (answer: Answer) => void>();
  let buffered = "";
  let nextId = 1;
  live.setEncoding("utf8");
  live.on("data", (chunk: string) => {
    buffered += chunk;
    let end;
    while ((end = buffered.indexOf("\n")) >= 0) {
      const answer = JSON.parse(buffered.slice(0, end)) as Answer;
      buffered = buffered.slice(end + 1);
      pending.get(answer.id)?.(answer);
      pending.delete(answer.id);
    }
  });
  const failAll = (why: string) => {
    for (const settle of pending.values()) settle({ id: 0, ok: false, error: why });
    pending.clear();
  };
  live.on("close", () => failAll("the program closed the probe"));
  live.on("error", (error) => failAll(String(error)));

  const request = (
    view: ViewName,
    fields: { js: string } | { window: "show" | "hide" },
    timeoutMs: number,
  ) => {
    const id = nextId++;
    return new Promise<unknown>((resolve, reject) => {
      const timer = setTimeout(() => {
        pending.delete(id);
        reject(new Error(`probe: no answer from ${view} within ${timeoutMs} ms`));
      }, timeoutMs);
      pending.set(id, (answer) => {
        clearTimeout(timer);
        if (answer.ok) resolve(answer.value);
        else reject(new Error(`probe (${view}): ${answer.error}`));
      });
      live.write(JSON.stringify({ id, view, ...fields }) + "\n");
    });
  };

  return {
    async evaluate<T>(view: ViewName, body: string, timeoutMs = 30_000): Promise<T> {
      return (await request(view, { js: body }, timeoutMs)) as T;
    },
    async setWindow(view: ViewName, state: "show" | "hide", timeoutMs = 30_000) {
      await request(view, { window: state }, timeoutMs);
    },
    close() {
      live.destroy();
    },
  };
}
