import { describe, expect, it } from "vitest";
import {
  DEFAULT_SETTINGS,
  SETTINGS_BACKUP_KEY,
  SETTINGS_KEY,
  parseSettings,
  saveSettings,
} from "./settings";
import { MemoryStorage } from "./test-storage";

describe("settings", () => {
  it.each([
    ["nothing stored", null, DEFAULT_SETTINGS, true],
    ["a valid choice", '{"awayThresholdMinutes":15}', { awayThresholdMinutes: 15 }, true],
    ["Off", '{"awayThresholdMinutes":0}', { awayThresholdMinutes: 0 }, true],
    ["a value not offered", '{"awayThresholdMinutes":7}', DEFAULT_SETTINGS, false],
    ["not JSON", "{oops", DEFAULT_SETTINGS, false],
    ["an array", "[15]", DEFAULT_SETTINGS, false],
  ])("reads %s", (_label, text, settings, whole) => {
    expect(parseSettings(text)).toEqual({ settings, whole });
  });

  it("keeps each unreadable text under a backup key before writing over it", () => {
    const storage = new MemoryStorage();
    storage.setItem(SETTINGS_KEY, "{oops");
    expect(saveSettings({ awayThresholdMinutes: 10 }, storage)).toEqual({ saved: true });
    storage.setItem(SETTINGS_KEY, "{later");
    saveSettings({ awayThresholdMinutes: 10 }, storage);
    expect(storage.getItem(SETTINGS_BACKUP_KEY)).toBe("{oops");
    expect(storage.getItem(`${SETTINGS_BACKUP_KEY}-2`)).toBe("{later");
    expect(storage.getItem(SETTINGS_KEY)).toBe('{"awayThresholdMinutes":10}');
  });

  it("reports a write that fails", () => {
    const storage = new MemoryStorage();
    storage.failWrites = () => true;
    expect(saveSettings(DEFAULT_SETTINGS, storage)).toMatchObject({
      saved: false,
      failure: { kind: "quota" },
    });
  });
});
