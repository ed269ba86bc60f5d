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
    [
      "a valid choice, stored before the archive setting existed",
      '{"awayThresholdMinutes":15}',
      { ...DEFAULT_SETTINGS, awayThresholdMinutes: 15 },
      true,
    ],
    [
      "Off",
      '{"awayThresholdMinutes":0,"archiveAfterDays":0}',
      { awayThresholdMinutes: 0, archiveAfterDays: 0 },
      true,
    ],
    [
      "an archive age not offered",
      '{"awayThresholdMinutes":5,"archiveAfterDays":30}',
      DEFAULT_SETTINGS,
      false,
    ],
    ["a value not offered", '{"awayThresholdMinutes":7}', DEFAULT_SETTINGS, false],
    ["not JSON", "{oops", DEFAULT_SETTINGS, false],
    ["an array", "[15]", DEFAULT_SETTINGS, false],
  ])("reads %s", (_label, text, settings, whole) => {
    expect(parseSettings(text)).toEqual({ settings, whole });
  });

  it("keeps each unreadable text under a backup key before writing over it", () => {
    const storage = new MemoryStorage();
    storage.setItem(SETTINGS_KEY, "{oops");
    expect(saveSettings({ ...DEFAULT_SETTINGS, awayThresholdMinutes: 10 }, storage)).toEqual({
      saved: true,
    });
    storage.setItem(SETTINGS_KEY, "{later");
    saveSettings({ ...DEFAULT_SETTINGS, awayThresholdMinutes: 10 }, storage);
    expect(storage.getItem(SETTINGS_BACKUP_KEY)).toBe("{oops");
    expect(storage.getItem(`${SETTINGS_BACKUP_KEY}-2`)).toBe("{later");
    expect(storage.getItem(SETTINGS_KEY)).toBe(
      '{"awayThresholdMinutes":10,"archiveAfterDays":365}',
    );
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
