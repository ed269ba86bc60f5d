import { describe, expect, it } from "vitest";
import {
  DEFAULT_SETTINGS,
  SETTINGS_BACKUP_KEY,
  SETTINGS_KEY,
  parseSettings,
  saveSettings,
  type Settings,
} from "./settings";
import { MemoryStorage } from "./test-storage";

describe("settings", () => {
  const cases: [string, string | null, Settings, boolean][] = [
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
      { ...DEFAULT_SETTINGS, awayThresholdMinutes: 0, archiveAfterDays: 0 },
      true,
    ],
    [
      "a key turned on and changed, the other as it came",
      JSON.stringify({
        ...DEFAULT_SETTINGS,
        globalKeys: {
          toggle: { on: true, accelerator: "<Control><Alt>F9" },
          popup: DEFAULT_SETTINGS.globalKeys.popup,
        },
      }),
      {
        ...DEFAULT_SETTINGS,
        globalKeys: {
          toggle: { on: true, accelerator: "<Control><Alt>F9" },
          popup: DEFAULT_SETTINGS.globalKeys.popup,
        },
      },
      true,
    ],
    ...(
      [
        ["not an accelerator", { on: true, accelerator: "Super+Alt+T" }],
        ["over-long", { on: true, accelerator: `<Super>${"a".repeat(64)}` }],
        ["a switch that is not a boolean", { on: "yes", accelerator: "<Super>t" }],
        ["a control character", { on: true, accelerator: "<Super>t\n" }],
      ] as const
    ).map(([label, toggle]): [string, string, Settings, boolean] => [
      `a toggle key ${label}: that key alone falls back`,
      JSON.stringify({
        ...DEFAULT_SETTINGS,
        globalKeys: { toggle, popup: { on: true, accelerator: "<Super>p" } },
      }),
      {
        ...DEFAULT_SETTINGS,
        globalKeys: {
          toggle: DEFAULT_SETTINGS.globalKeys.toggle,
          popup: { on: true, accelerator: "<Super>p" },
        },
      },
      false,
    ]),
    [
      "an archive age not offered",
      '{"awayThresholdMinutes":5,"archiveAfterDays":30}',
      DEFAULT_SETTINGS,
      false,
    ],
    ["a value not offered", '{"awayThresholdMinutes":7}', DEFAULT_SETTINGS, false],
    ["not JSON", "{oops", DEFAULT_SETTINGS, false],
    ["an array", "[15]", DEFAULT_SETTINGS, false],
  ];
  it.each(cases)("reads %s", (_label, text, settings, whole) => {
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
      '{"awayThresholdMinutes":10,"archiveAfterDays":365,"globalKeys":' +
        '{"toggle":{"on":false,"accelerator":"<Super><Alt>t"},' +
        '"popup":{"on":false,"accelerator":"<Super><Alt>p"}}}',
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
