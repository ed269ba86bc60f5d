import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles/app.css";
import { TasksProvider } from "./store/tasks-store";
import { ThemeProvider } from "./theme-provider";
import { isPopupWindow, loadPageView, PageRoot } from "./views/page-root";

const root = document.getElementById("root");
if (!root) throw new Error('The page document has no element with id "root"');

void loadPageView().then((view) => {
  createRoot(root).render(
    <StrictMode>
      <ThemeProvider>
        {/* The popup may stay loaded past midnight, so its store keeps to the current day. */}
        <TasksProvider followToday={isPopupWindow()}>
          <PageRoot view={view} />
        </TasksProvider>
      </ThemeProvider>
    </StrictMode>,
  );
});
