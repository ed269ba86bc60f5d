import { useSyncExternalStore } from "react";
import { keepBackup, type SaveResult } from "./persistence";
import {
  ARCHIVE_AFTER_CHOICES,
  DEFAULT_ARCHIVE_AFTER_DAYS,
  type ArchiveAfterDays,
} from "./archive";

export const SETTINGS_KEY = "norva-settings";
/** Where unreadable settings text is kept before the defaults are written over it. */
export const SETTINGS_BACKUP_KEY = "norva-settings-backup";

/** Minutes away (idle, asleep or locked) after which the user is asked; 0 is Off. */
export const AWAY_THRESHOLDS = [0, 5, 10, 15, 30] as const;
export type AwayThreshold = (typeof AWAY_THRESHOLDS)[number];

/**
 * A key taken from every program while Norva runs, written as GTK writes accelerators
 * ("<Super><Alt>t"); kept while off, so turning it on again brings back the user's key.
 */
export interface GlobalKey {
  on: boolean;
  accelerator: string;
}

/** The keys Settings offers: one toggles the timer, one shows the popup. */
export interface GlobalKeys {
  toggle: GlobalKey;
  popup: GlobalKey;
}

/** The longest accelerator kept; the host takes no longer one. */
export const ACCELERATOR_MAX_LENGTH = 64;

export interface Settings {
  awayThresholdMinutes: AwayThreshold;
  /** Days after which a day's tasks move to the archive; 0: never. */
  archiveAfterDays: ArchiveAfterDays;
  globalKeys: GlobalKeys;
}

export const DEFAULT_SETTINGS: Settings = {
  awayThresholdMinutes: 5,
  archiveAfterDays: DEFAULT_ARCHIVE_AFTER_DAYS,
  globalKeys: {
    toggle: { on: false, accelerator: "<Super><Alt>t" },
    popup: { on: false, accelerator: "<Super><Alt>p" },
  },
};

/** Modifiers in angle brackets, then a key name: the shape of a GTK accelerator. */
const ACCELERATOR_SHAPE = /^(<[A-Za-z0-9]+>)*[A-Za-z0-9_]+$/;

export const isAcceleratorText = (value: unknown): value is string =>
  typeof value === "string" &&
  value.length <= ACCELERATOR_MAX_LENGTH &&
  ACCELERATOR_SHAPE.test(value);

function readGlobalKey(value: unknown, fallback: GlobalKey): GlobalKey {
  if (typeof value !== "object" || value === null) return fallback;
  const { on, accelerator } = value as Record<string, unknown>;
  if (typeof on !== "boolean" || !isAcceleratorText(accelerator)) return fallback;
  return { on, accelerator };
}

function readGlobalKeys(value: unknown): GlobalKeys {
  const stored = typeof value === "object" && value !== null ? value : {};
  const { toggle, popup } = stored as Record<string, unknown>;
  return {
    toggle: readGlobalKey(toggle, DEFAULT_SETTINGS.globalKeys.toggle),
    popup: readGlobalKey(popup, DEFAULT_SETTINGS.globalKeys.popup),
  };
}

const isArchiveAfterDays = (value: unknown): value is ArchiveAfterDays =>
  ARCHIVE_AFTER_CHOICES.includes(value as ArchiveAfterDays);

const isAwayThreshold = (value: unknown): value is AwayThreshold =>
  AWAY_THRESHOLDS.includes(value as AwayThreshold);

/**
 * The settings in stored text, each field falling back to its default on its own. `whole` is
 * false when the text held something that will not survive being written back.
 */
export function parseSettings(text: string | null): { settings: Settings; whole: boolean } {
  if (text === null) return { settings: DEFAULT_SETTINGS, whole: true };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { settings: DEFAULT_SETTINGS, whole: false };
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    return { settings: DEFAULT_SETTINGS, whole: false };
  }
  const stored = value as Record<string, unknown>;
  const settings: Settings = {
    awayThresholdMinutes: isAwayThreshold(stored.awayThresholdMinutes)
      ? stored.awayThresholdMinutes
      : DEFAULT_SETTINGS.awayThresholdMinutes,
    archiveAfterDays: isArchiveAfterDays(stored.archiveAfterDays)
      ? stored.archiveAfterDays
      : DEFAULT_SETTINGS.archiveAfterDays,
    globalKeys: readGlobalKeys(stored.globalKeys),
  };
  // Settings stored before a field existed read back whole: the missing field takes its default.
  const known = Object.fromEntries(Object.entries(settings).filter(([key]) => key in stored));
  return { settings, whole: JSON.stringify(known) === text };
}

function pageStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/**
 * Writes the settings. Stored text that did not read back whole is first kept under
 * "norva-settings-backup" (then "-2", "-3", … as the task list's copies are), and is not
 * written over when that copy cannot be made.
 */
export function saveSettings(settings: Settings, storage = pageStorage()): SaveResult {
  if (storage === null) {
    return { saved: false, failure: { kind: "unavailable", reason: "storage is turned off" } };
  }
  try {
    const text = JSON.stringify(settings);
    const stored = storage.getItem(SETTINGS_KEY);
    if (stored !== null && stored !== text && !parseSettings(stored).whole) {
      if (!keepBackup(stored, storage, SETTINGS_BACKUP_KEY)) {
        return {
          saved: false,
          failure: { kind: "unkept", reason: "there is no room to keep the unreadable settings" },
        };
      }
    }
    storage.setItem(SETTINGS_KEY, text);
    return { saved: true };
  } catch (error) {
    const quota = error instanceof DOMException && error.name === "QuotaExceededError";
    return {
      saved: false,
      failure: quota
        ? { kind: "quota", reason: "the storage is full" }
        : { kind: "unavailable", reason: "the browser storage is not available" },
    };
  }
}

export function readSettings(storage = pageStorage()): Settings {
  try {
    return parseSettings(storage?.getItem(SETTINGS_KEY) ?? null).settings;
  } catch {
    return DEFAULT_SETTINGS;
  }
}

// One reading shared by every user in the window, refreshed on the other window's writes.
let current: Settings | null = null;
const listeners = new Set<() => void>();

function snapshot(): Settings {
  current ??= readSettings();
  return current;
}

function subscribe(listener: () => void) {
  const onStorage = (event: StorageEvent) => {
    if (event.key !== SETTINGS_KEY && event.key !== null) return;
    current = readSettings();
    listener();
  };
  listeners.add(listener);
  window.addEventListener("storage", onStorage);
  return () => {
    listeners.delete(listener);
    window.removeEventListener("storage", onStorage);
  };
}

/** Saves a change of the settings and tells this window's users. */
export function updateSettings(change: Partial<Settings>): SaveResult {
  const next = { ...snapshot(), ...change };
  const result = saveSettings(next);
  // Shown as chosen even when the save failed: the choice holds until the page closes.
  current = next;
  for (const listener of listeners) listener();
  return result;
}

export function useSettings(): Settings {
  return useSyncExternalStore(subscribe, snapshot);
}
