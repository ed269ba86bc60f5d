import { MainLayout } from "./main-layout";
import { PopupView } from "./popup/popup-view";

/** True in the tray popup: its page is loaded with the query `mode=popup` (case-sensitive). */
export function isPopupWindow(): boolean {
  return new URLSearchParams(window.location.search).get("mode") === "popup";
}

export function PageRoot() {
  return isPopupWindow() ? <PopupView /> : <MainLayout />;
}
