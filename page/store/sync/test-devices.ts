import fc from "fast-check";
import type { Task } from "../task";
import { createHlc } from "./hlc";
import { createJournal, type Intent, type Journal } from "./journal";
import type { Op } from "./ops";

/** 2025-03-03 09:00 UTC: the simulated devices' clocks start here. */
export const T0 = Date.UTC(2025, 2, 3, 9, 0, 0);
export const DATES = ["2025-03-02", "2025-03-03"] as const;
const NAMES = ["Write", "write", "Review", "Plan", "Mail", "Read"];

/** One step a simulated user or sync engine takes; numbers pick among what is there. */
export interface Step {
  device: number;
  action: number;
  a: number;
  b: number;
  ms: number;
}

export const stepArbitrary: fc.Arbitrary<Step> = fc.record({
  device: fc.nat(2),
  action: fc.nat(11),
  a: fc.nat(50),
  b: fc.nat(50),
  ms: fc.oneof(fc.constant(0), fc.nat(2000), fc.nat(600_000)),
});

export interface SimDevice {
  id: string;
  journal: Journal;
  /** Each device's own changes, in the order it appended them. */
  written: Op[];
}

/**
 * Three devices used by one person, each recording the changes its store would make on the list
 * it shows, and now and then reading what another device wrote (all of it, or part). Their
 * clocks read one shared time, each off by a few minutes.
 */
export function simulate(steps: readonly Step[]) {
  let now = T0;
  const devices: SimDevice[] = ["dev-a", "dev-b", "dev-c"].map((id, index) => {
    const offset = (index - 1) * 90_000;
    const read = () => now + offset;
    const journal = createJournal(id, createHlc(read), read);
    return { id, journal, written: [] };
  });
  let nextId = 0;

  for (const step of steps) {
    now += step.ms;
    const device = devices[step.device]!;
    const at = now + (step.device - 1) * 90_000;
    const shown = device.journal.merge(at).tasks;
    const pick = (n: number): Task | undefined => shown[n % Math.max(1, shown.length)];
    const record = (intent: Intent) => device.written.push(...device.journal.record(intent));
    const task = pick(step.a);
    const date = DATES[step.b % DATES.length]!;
    const clash = (name: string, onDate: string, except?: string) =>
      shown.some(
        (t) => t.date === onDate && t.id !== except && t.name.toLowerCase() === name.toLowerCase(),
      );

    switch (step.action) {
      case 0:
      case 1: {
        const name = NAMES[step.b % NAMES.length]!;
        if (!clash(name, date)) {
          record({ kind: "add", id: `${device.id}-t${nextId++}`, name, date });
        }
        break;
      }
      case 2: {
        const name = `${NAMES[step.b % NAMES.length]!} ${step.a}`;
        if (task && !clash(name, task.date, task.id)) record({ kind: "rename", id: task.id, name });
        break;
      }
      case 3:
      case 4:
        if (task?.isRunning) record({ kind: "stop", id: task.id, at });
        else if (task && !task.completed) record({ kind: "start", id: task.id, at });
        break;
      case 5:
        if (task) record({ kind: "complete", id: task.id, completed: !task.completed, at });
        break;
      case 6:
        if (task && step.b % 3 === 0) record({ kind: "delete", id: task.id, at });
        break;
      case 7: {
        const pending = shown.filter((t) => t.date === date && !t.completed).map((t) => t.id);
        if (pending.length > 1) {
          const rotated = [...pending.slice(step.a % pending.length), ...pending];
          record({ kind: "reorder", date, ids: [...new Set(rotated)] });
        }
        break;
      }
      case 8:
        if (task && step.b % 7 === 0) {
          record({ kind: "discard", id: task.id, since: at - 400_000, until: at - 100_000 });
        } else if (step.b % 25 === 1) record({ kind: "clear", at });
        break;
      default: {
        // Sync: this device reads part or all of what another one wrote.
        const other = devices[(step.device + 1 + (step.a % 2)) % 3]!;
        const upTo = step.b % 4 === 0 ? Math.floor(other.written.length / 2) : Infinity;
        device.journal.receive(other.written.slice(0, upTo));
      }
    }
  }
  return { devices, now };
}

/** Every change the devices wrote. */
export const allOps = (devices: readonly SimDevice[]) => devices.flatMap((d) => d.written);
