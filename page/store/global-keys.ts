import { useSyncExternalStore } from "react";
import type { GlobalKeysAnswer } from "../host-commands";
import type { GlobalKeys } from "./settings";

/** What the host last said of the keys, or why it could not be asked; null: not asked yet. */
export type GlobalKeysReport = { answer: GlobalKeysAnswer } | { failure: string } | null;

let report: GlobalKeysReport = null;
const listeners = new Set<() => void>();

export function setGlobalKeysReport(next: GlobalKeysReport) {
  report = next;
  for (const listener of listeners) listener();
}

export function useGlobalKeysReport(): GlobalKeysReport {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => report,
  );
}

/** The host's arguments for the keys as Settings holds them: a key that is off is null. */
export const hostKeys = ({ toggle, popup }: GlobalKeys) => ({
  toggle: toggle.on ? toggle.accelerator : null,
  popup: popup.on ? popup.accelerator : null,
});
