import { lazy, Suspense } from "react";

// Each window loads only its own view's code: the popup never pays for the main
// window's sections, nor the main window for the popup.
const MainLayout = lazy(() => import("./main-layout").then((m) => ({ default: m.MainLayout })));
const PopupView = lazy(() => import("./popup/popup-view").then((m) => ({ default: m.PopupView })));

/** True in the tray popup: its page is loaded with the query `mode=popup` (case-sensitive). */
export function isPopupWindow(): boolean {
  return new URLSearchParams(window.location.search).get("mode") === "popup";
}

export function PageRoot() {
  return <Suspense fallback={null}>{isPopupWindow() ? <PopupView /> : <MainLayout />}</Suspense>;
}
