// Local storage filled up to its real quota in Chromium, for tests of saves that do not fit.
import type { Page } from "playwright-core";

export const FILLER_KEY = "filler";

/**
 * Fills the origin's local storage with one filler value until about `room` characters are
 * left: the largest value that fits is found by trying, then `room` characters are given back.
 * Every page of the origin shares the room left.
 */
export async function leaveRoom(page: Page, room: number): Promise<void> {
  await page.evaluate(
    ([key, room]) => {
      localStorage.removeItem(key);
      let fits = 0;
      let refused = 64 * 1024 * 1024;
      while (refused - fits > 1) {
        const size = Math.floor((fits + refused) / 2);
        try {
          localStorage.setItem(key, "x".repeat(size));
          fits = size;
        } catch {
          refused = size;
        }
      }
      localStorage.setItem(key, "x".repeat(Math.max(0, fits - room)));
    },
    [FILLER_KEY, room] as const,
  );
}

/** Gives the filler's room back. */
export async function freeRoom(page: Page): Promise<void> {
  await page.evaluate((key) => localStorage.removeItem(key), FILLER_KEY);
}

/** Whether a value of `size` characters still fits under a key of its own (nothing is kept). */
export async function fits(page: Page, size: number): Promise<boolean> {
  return page.evaluate((size) => {
    try {
      localStorage.setItem("probe", "y".repeat(size));
      localStorage.removeItem("probe");
      return true;
    } catch {
      return false;
    }
  }, size);
}
