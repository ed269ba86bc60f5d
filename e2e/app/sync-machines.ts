// What the sync tests do on each machine, as its user would: start Norva with the folder
// chooser answering a given folder, turn sync on in Settings, add, and read the stored list.
import {
  bothPagesRendered,
  clickButton,
  type Desktop,
  type RunningApp,
  startApp,
  waitFor,
} from "./harness";

/** Starts Norva on `desktop` with the test chooser answering `folder`. */
export async function machine(desktop: Desktop, folder: string): Promise<RunningApp> {
  const app = await startApp(desktop, {
    automation: true,
    env: { NORVA_TEST_FOLDER_PATH: folder },
  });
  await bothPagesRendered(app);
  return app;
}

/** Turns sync on from Settings, as the user does. */
export async function turnSyncOn(app: RunningApp, folder: string): Promise<void> {
  await clickButton(app, "Settings");
  await clickButton(app, "Choose…");
  await waitFor("sync to be on", () =>
    app.driver!.execute<boolean>(
      `return document.querySelector('[data-slot="sync-folder"]')?.textContent === arguments[0]
         && !!document.querySelector('[data-slot="sync-devices"]');`,
      [folder],
    ),
  );
  await clickButton(app, "Close");
}

/** Adds a task for today through the add form. */
export function addTask(app: RunningApp, name: string): Promise<unknown> {
  return app.driver!.execute(
    `const input = document.querySelector('input[aria-label="Task name"]');
     const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     set.call(input, arguments[0]);
     input.dispatchEvent(new Event("input", { bubbles: true }));
     input.form.requestSubmit();`,
    [name],
  );
}

export interface StoredSummary {
  name: string;
  isRunning: boolean;
  totalFocusTime: number;
}

/** The stored list of the window the driver is on, in short. */
export const stored = (app: RunningApp) =>
  app.driver!.execute<StoredSummary[]>(
    `return JSON.parse(localStorage.getItem("norva-tasks") ?? "[]")
       .map((t) => ({ name: t.name, isRunning: t.isRunning, totalFocusTime: t.totalFocusTime }));`,
  );

export const storedNames = async (app: RunningApp) => (await stored(app)).map((t) => t.name);

export const runningNames = async (app: RunningApp) =>
  (await stored(app)).filter((t) => t.isRunning).map((t) => t.name);

/**
 * Opens Settings and waits until its Sync section says `text` (in a line of `role`: "alert" for
 * problems, "status" for notices), then closes it.
 */
export async function syncSettingsSay(
  app: RunningApp,
  role: "alert" | "status",
  text: string,
): Promise<void> {
  await clickButton(app, "Settings");
  await waitFor(`Settings to say "${text}"`, () =>
    app.driver!.execute<boolean>(
      `return [...document.querySelectorAll('[data-slot="sync-section"] [role="' + arguments[0] + '"]')]
         .some((p) => p.textContent.includes(arguments[1]));`,
      [role, text],
    ),
  );
  await clickButton(app, "Close");
}
