import type { ComponentType } from "react";

/** True in the tray popup: its page is loaded with the query `mode=popup` (case-sensitive). */
export function isPopupWindow(): boolean {
  return new URLSearchParams(window.location.search).get("mode") === "popup";
}

export type PageView = ComponentType;

/**
 * Fetches only this window's view: the popup never pays for the main window's sections, nor
 * the main window for the popup. Loaded before the first render, so no empty frame is drawn.
 */
export function loadPageView(): Promise<PageView> {
  return isPopupWindow()
    ? import("./popup/popup-view").then((m) => m.PopupView)
    : import("./main-layout").then((m) => m.MainLayout);
}

export function PageRoot({ view: View }: { view: PageView }) {
  return <View />;
}
