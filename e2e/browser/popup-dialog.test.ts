// A dialog in the popup dims only the rounded panel: its backdrop, painted into the window's
// see-through corners, would stay there on a composited desktop.
import { afterEach, expect, it } from "vitest";
import { recordingHost, startSession, type Session } from "./harness";

let session: Session | undefined;
afterEach(async () => {
  await session?.close();
  session = undefined;
});

it("rounds the delete dialog's backdrop like the panel, and not where the window is opaque", async () => {
  session = await startSession({
    initScript: recordingHost(),
    viewport: { width: 320, height: 400 },
  });
  const page = await session.open("/?mode=popup");
  const radius = (selector: string) =>
    page.evaluate((s) => getComputedStyle(document.querySelector(s)!).borderRadius, selector);
  await page
    .getByRole("button", { name: /^Delete/ })
    .first()
    .click();
  const backdrop = '[data-slot="alert-dialog-backdrop"]';
  await page.locator(backdrop).waitFor();
  const panel = await radius('[data-slot="popup-view"]');
  expect(panel).not.toBe("0px");
  expect(await radius(backdrop)).toBe(panel);
  // Without a compositor the panel fills the window square, and so does the backdrop.
  await page.evaluate(() => document.documentElement.classList.add("opaque-window"));
  expect(await radius(backdrop)).toBe("0px");
});
