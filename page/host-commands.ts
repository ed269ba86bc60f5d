import { invoke } from "./host-bridge";

/**
 * The native commands the page sends, typed. Notifications (title, window commands) answer
 * nothing the page needs, and their failure has no remedy but the next call, so they are
 * sent and forgotten; commands whose answer matters return it.
 */
const notify = (command: string, args?: Record<string, unknown>) => {
  invoke(command, args).catch(() => {});
};

/** Shows `title` in the tray item; the empty title puts the plain icon back. */
export const updateMenuBarTitle = (title: string) => notify("update_menu_bar_title", { title });
export const openMainWindow = () => notify("open_main_window");
export const closePopupWindow = () => notify("close_popup_window");
export const quitApp = () => notify("quit_app");

/** True when the page runs inside the native host (not in a plain browser or a unit test). */
export function hasHost(): boolean {
  return typeof window !== "undefined" && window.webkit?.messageHandlers?.norva !== undefined;
}

/**
 * The time of the copy the host restored the task storage from at this start, answered once
 * (later calls and starts without a restore answer null).
 */
export async function takeRestoreNotice(): Promise<number | null> {
  const answer = await invoke("take_restore_notice");
  if (typeof answer !== "object" || answer === null) return null;
  const restoredFrom = (answer as { restoredFrom?: unknown }).restoredFrom;
  return typeof restoredFrom === "number" && Number.isFinite(restoredFrom) ? restoredFrom : null;
}

/** Tells the host after how many minutes away to report an absence; 0 turns reports off. */
export const setAwayThreshold = (minutes: number) => notify("set_away_threshold", { minutes });
