import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles/app.css";
import { MenuBarTitle } from "./menu-bar-title";
import { RemoteControl } from "./remote-control";
import { GlobalKeysLink } from "./global-keys-link";
import { PageDrawn } from "./page-drawn";
import { TasksProvider } from "./store/tasks-store";
import { ThemeProvider } from "./theme-provider";
import { isPopupWindow, loadPageView, PageRoot } from "./views/page-root";
import { StorageNotices } from "./views/storage-notices";
import { DataKeepingProvider } from "./views/data-keeping";
import { SyncProvider } from "./views/sync/sync-context";
import { AwayDialog } from "./views/away/away-dialog";

const root = document.getElementById("root");
if (!root) throw new Error('The page document has no element with id "root"');

const popup = isPopupWindow();
void loadPageView().then((view) => {
  createRoot(root).render(
    <StrictMode>
      <ThemeProvider>
        {/* The popup may stay loaded past midnight, so its store keeps to the current day. */}
        <TasksProvider followToday={popup}>
          {/* One window tells the host the title and timer: two would race, and a page that
              loads late could tell an older state after the newer one. The main window's store
              follows the popup's changes at once. */}
          {!popup && <MenuBarTitle />}
          {/* Both windows record their user's changes; the main one writes the folder. */}
          <SyncProvider writer={!popup}>
            <PageRoot view={view} />
          </SyncProvider>
          {/* The main window asks about a restore and keeps the daily backup and the archive,
              so each is done once. */}
          <DataKeepingProvider enabled={!popup}>
            <StorageNotices askRestore={!popup} />
          </DataKeepingProvider>
          {/* Time away is asked about once, in the main window, which the host brings forward. */}
          {!popup && <AwayDialog />}
          {/* Other programs' requests are made in the main window's store, as its clicks. */}
          {!popup && <RemoteControl />}
          {/* Settings, and so the keys it turns on, belong to the main window. */}
          {!popup && <GlobalKeysLink />}
        </TasksProvider>
        <PageDrawn />
      </ThemeProvider>
    </StrictMode>,
  );
});
