// Three devices' two years of heavy use, as the changes each would record: a laptop on working
// days, a desktop every evening and at weekends, a second laptop some afternoons. Deterministic.
import type { Op, OpBody } from "../../page/store/sync/ops";
import { dateKey } from "../lib/dataset";

const DAY_MS = 86_400_000;
const MINUTE = 60_000;

function random(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

interface Session {
  device: string;
  /** Hour of the day the session starts and how long it lasts. */
  from: number;
  hours: number;
}

function sessionsOn(day: Date, next: () => number): Session[] {
  const weekday = day.getDay() >= 1 && day.getDay() <= 5;
  const sessions: Session[] = [];
  if (weekday) sessions.push({ device: "laptop", from: 9, hours: 8 });
  sessions.push(
    weekday ? { device: "desktop", from: 19, hours: 4 } : { device: "desktop", from: 10, hours: 7 },
  );
  if (weekday && next() < 0.5) sessions.push({ device: "spare", from: 14, hours: 3 });
  return sessions;
}

/** Every device's changes in the order it recorded them, about `target` in all. */
export function makeWorkload(end: number, days = 730, seed = 11) {
  const next = random(seed);
  const pick = <T>(list: readonly T[]) => list[Math.floor(next() * list.length)]!;
  const perDevice = new Map<string, Op[]>([
    ["laptop", []],
    ["desktop", []],
    ["spare", []],
  ]);
  const last = new Map<string, { wall: number; counter: number }>();
  let taskCount = 0;

  const emit = (device: string, at: number, body: OpBody): Op => {
    const ops = perDevice.get(device)!;
    const previous = last.get(device) ?? { wall: 0, counter: 0 };
    const stamp =
      at > previous.wall
        ? { wall: at, counter: 0 }
        : { wall: previous.wall, counter: previous.counter + 1 };
    last.set(device, stamp);
    const op = { ...body, device, seq: ops.length + 1, stamp };
    ops.push(op);
    return op;
  };
  const seen = () => new Map([...perDevice].map(([device, ops]) => [device, ops.length]));

  for (let d = days - 1; d >= 0; d--) {
    const day = new Date(end - d * DAY_MS);
    const date = dateKey(day.getTime());
    const today: { id: string; completed: boolean }[] = [];
    for (const session of sessionsOn(day, next)) {
      const { device } = session;
      let now = new Date(day).setHours(session.from, 0, 0, 0);
      const stop = now + session.hours * 3_600_000;
      let running = null as { id: string; run: string } | null;
      const add = () => {
        const id = `task-${(taskCount++).toString(36)}-${Math.floor(next() * 1e9).toString(36)}`;
        emit(device, now, { kind: "add", id, name: `Task ${taskCount} of ${date}`, date });
        today.push({ id, completed: false });
      };
      for (let i = 0; i < 4; i++) add();
      while (now < stop) {
        now += Math.floor(MINUTE + next() * 5 * MINUTE);
        const roll = next();
        const pending = today.filter((t) => !t.completed);
        if (roll < 0.08 || pending.length === 0) add();
        else if (roll < 0.78) {
          const task = pick(pending);
          if (running?.id === task.id) continue;
          if (running)
            emit(device, now, { kind: "stop", id: running.id, at: now, run: running.run });
          const op = emit(device, now, { kind: "start", id: task.id, at: now });
          running = { id: task.id, run: `${device}:${op.seq}` };
        } else if (roll < 0.86) {
          const task = pick(pending);
          if (running?.id === task.id) {
            emit(device, now, { kind: "stop", id: task.id, at: now, run: running.run });
            running = null;
          }
          task.completed = true;
          emit(device, now, { kind: "complete", id: task.id, completed: true, at: now });
        } else if (roll < 0.9) {
          emit(device, now, {
            kind: "rename",
            id: pick(today).id,
            name: `Renamed ${Math.floor(next() * 1e6)}`,
          });
        } else if (roll < 0.95) {
          emit(device, now, { kind: "reorder", date, ids: pending.map((t) => t.id).reverse() });
        } else if (roll < 0.97 && running) {
          emit(device, now, {
            kind: "discard",
            id: running.id,
            since: now - 20 * MINUTE,
            until: now - 5 * MINUTE,
          });
        } else if (roll < 0.98) {
          const task = pick(today);
          if (running?.id === task.id) {
            emit(device, now, { kind: "stop", id: task.id, at: now, run: running.run });
            running = null;
          }
          emit(device, now, { kind: "delete", id: task.id, seen: seen() });
          today.splice(today.indexOf(task), 1);
        } else if (running) {
          emit(device, now, { kind: "stop", id: running.id, at: now, run: running.run });
          running = null;
        }
      }
      // The last step may have passed the session's end: the run stops after its start.
      const end = Math.max(now, stop);
      if (running) emit(device, end, { kind: "stop", id: running.id, at: end, run: running.run });
    }
  }
  return perDevice;
}
