import { useEffect, useRef, useState } from "react";
import type { HostCommandArgs } from "./host-command-table";
import { REMOTE_EVENT, remoteAnswer, remoteListening } from "./host-commands";
import { decideRemote, readRemoteAction, type RemoteDecision } from "./store/remote-actions";
import { useTaskList } from "./store/tasks-store";
import { getTodayKey } from "./store/time";
import type { TaskList } from "./store/tasks-store";

/** Carries out a decision through the store, as the matching click or the add form would. */
function carryOut(list: TaskList, decision: RemoteDecision, today: string): RemoteDecision {
  const { change } = decision;
  if (change.kind === "toggle-running") list.toggleTaskRunning(change.id);
  if (change.kind === "complete") list.toggleTaskCompleted(change.id);
  if (change.kind === "add") {
    const result = list.addTask(change.name, today);
    // The store's own rules have the last word: a name already used today.
    if (!result.success) {
      return { ...decision, outcome: "refused", message: result.error ?? decision.message };
    }
  }
  return decision;
}

/**
 * Answers requests from other programs (the command line, bars, key bindings) that the host
 * passes to the main window: each is decided on the list as stored now and made through the
 * store, so the other window, storage and sync follow as after a click. Draws nothing.
 */
export function RemoteControl(): null {
  const list = useTaskList();
  // Listened to once for the page's life: the host is told once that requests may come.
  const listRef = useRef(list);
  useEffect(() => {
    listRef.current = list;
  }, [list]);
  // Answers go once the change is drawn, after the tray's effect (an earlier sibling) has told
  // the host the new timer state: a `norva start X && norva status` then reads the new state.
  const unsent = useRef<HostCommandArgs["remote_answer"][]>([]);
  const [answered, setAnswered] = useState(0);
  useEffect(() => {
    for (const answer of unsent.current.splice(0)) remoteAnswer(answer);
  }, [answered]);
  useEffect(() => {
    const onRequest = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      const id = (detail as { id?: unknown } | null)?.id;
      if (typeof id !== "number") return;
      const request = readRemoteAction(detail);
      if (request === null) {
        remoteAnswer({ id, outcome: "refused", message: "This page does not know that request." });
        return;
      }
      const today = getTodayKey(Date.now());
      const current = listRef.current;
      const decided = decideRemote(current.readTasks(), today, request);
      const { outcome, message } = carryOut(current, decided, today);
      unsent.current.push({ id, outcome, message });
      setAnswered((count) => count + 1);
    };
    window.addEventListener(REMOTE_EVENT, onRequest);
    remoteListening();
    return () => window.removeEventListener(REMOTE_EVENT, onRequest);
  }, []);
  return null;
}
