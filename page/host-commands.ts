import { invoke } from "./host-bridge";
import type { HostCommand, HostCommandArgs, NoArgs } from "./host-command-table";
import type { SyncFolder } from "./store/sync/sync-engine";

/** A command's arguments as the host's table declares them; none for a command that takes none. */
type ArgsOf<C extends HostCommand> = HostCommandArgs[C] extends NoArgs ? [] : [HostCommandArgs[C]];

/**
 * Sends a command the host declares, with the arguments it declares: a misspelt name, a missing
 * or mistyped argument is a type error here rather than a refusal at run time.
 */
const call = <C extends HostCommand>(command: C, ...args: ArgsOf<C>): Promise<unknown> =>
  invoke(command, args[0]);

/**
 * The native commands the page sends, typed. Notifications (title, window commands) answer
 * nothing the page needs, and their failure has no remedy but the next call, so they are
 * sent and forgotten; commands whose answer matters return it.
 */
const notify = <C extends HostCommand>(command: C, ...args: ArgsOf<C>) => {
  call(command, ...args).catch(() => {});
};

/** Shows `title` in the tray item; the empty title puts the plain icon back. */
export const updateMenuBarTitle = (title: string) => notify("update_menu_bar_title", { title });
/**
 * Tells the host the running timer and today's total as they are now, in milliseconds, so it
 * counts the tray's label on by itself between changes.
 */
export const updateTimerState = (state: HostCommandArgs["update_timer_state"]) =>
  notify("update_timer_state", state);
export const openMainWindow = () => notify("open_main_window");
export const closePopupWindow = () => notify("close_popup_window");
export const quitApp = () => notify("quit_app");
/** This window's page has drawn, on `background` ("#rrggbb"; null: not one solid colour). */
export const pageDrawn = (background: string | null) =>
  notify("page_drawn", background === null ? {} : { background });

/** True when the page runs inside the native host (not in a plain browser or a unit test). */
export function hasHost(): boolean {
  return typeof window !== "undefined" && window.webkit?.messageHandlers?.norva !== undefined;
}

/**
 * The time of the copy the host restored the task storage from at this start, answered once
 * (later calls and starts without a restore answer null).
 */
export async function takeRestoreNotice(): Promise<number | null> {
  const answer = await call("take_restore_notice");
  if (typeof answer !== "object" || answer === null) return null;
  const restoredFrom = (answer as { restoredFrom?: unknown }).restoredFrom;
  return typeof restoredFrom === "number" && Number.isFinite(restoredFrom) ? restoredFrom : null;
}

/**
 * Whether the host copied the storage database at this start, so the task text read now is kept
 * outside local storage. Anything but a plain yes (no host, an older host, an odd answer) is no.
 */
export async function getStartCopyKept(): Promise<boolean> {
  const answer = await call("get_start_copy").catch(() => null);
  return (
    typeof answer === "object" && answer !== null && (answer as { kept?: unknown }).kept === true
  );
}

/** Tells the host after how many minutes away to report an absence; 0 turns reports off. */
export const setAwayThreshold = (minutes: HostCommandArgs["set_away_threshold"]["minutes"]) =>
  notify("set_away_threshold", { minutes });

/** The host's answer to a file dialog: done, or cancelled by the user. */
export type FileAnswer<T> = ({ cancelled: false } & T) | { cancelled: true };

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null;

/** An answer the host gave that the page cannot read: an error the user is shown. */
function unexpected(command: string): Error {
  return new Error(`Norva's window answered ${command} in a way this page does not understand.`);
}

/**
 * Asks the user where to save `content` (the desktop's own save dialog) and writes it there.
 * Rejects with the host's message when the file cannot be written.
 */
export async function saveFile(
  file: HostCommandArgs["save_file"],
): Promise<FileAnswer<{ path: string }>> {
  const answer = await call("save_file", file);
  if (isObject(answer) && answer.cancelled === true) return { cancelled: true };
  if (isObject(answer) && typeof answer.saved === "string") {
    return { cancelled: false, path: answer.saved };
  }
  throw unexpected("save_file");
}

/** Lets the user pick a file (the desktop's own open dialog) and answers its text. */
export async function openFile(
  filter: HostCommandArgs["open_file"],
): Promise<FileAnswer<{ name: string; content: string }>> {
  const answer = await call("open_file", filter);
  if (isObject(answer) && answer.cancelled === true) return { cancelled: true };
  if (isObject(answer) && typeof answer.content === "string" && typeof answer.name === "string") {
    return { cancelled: false, name: answer.name, content: answer.content };
  }
  throw unexpected("open_file");
}

/** What a before-change backup was kept before: Merge, Replace or Clear all. */
export type BackupCause = NonNullable<HostCommandArgs["write_backup"]["cause"]>;
const BACKUP_CAUSES: readonly string[] = ["merge", "replace", "clear"] satisfies BackupCause[];

export interface BackupEntry {
  name: string;
  /** The day it was written, YYYY-MM-DD. */
  date: string;
  /** When a before-change copy was written, "HH:MM:SS"; null for the day's daily backup. */
  time: string | null;
  /** What a before-change copy was kept before; null for the day's daily backup. */
  cause: BackupCause | null;
  taskCount: number | null;
}

/**
 * Keeps `content` (a tasks export) in Norva's backup folder. Without `cause` it is the daily
 * backup of `date`; with one it is a copy of its own, kept before that change and stamped by the
 * host's clock, which never replaces another backup.
 */
export async function writeBackup(
  date: string,
  content: string,
  cause?: BackupCause,
): Promise<void> {
  await call("write_backup", cause === undefined ? { date, content } : { date, content, cause });
}

const isBackupTime = (value: unknown): value is string =>
  typeof value === "string" && /^(?:[01]\d|2[0-3]):[0-5]\d:[0-5]\d$/.test(value);
const isBackupCause = (value: unknown): value is BackupCause =>
  typeof value === "string" && BACKUP_CAUSES.includes(value);

/** The backups, newest first: a day's before-change copies, newest first, then its daily one. */
export async function listBackups(): Promise<BackupEntry[]> {
  const answer = await call("list_backups");
  if (!isObject(answer) || !Array.isArray(answer.backups)) throw unexpected("list_backups");
  return answer.backups.filter(isObject).flatMap((entry) =>
    typeof entry.name === "string" && typeof entry.date === "string"
      ? [
          {
            name: entry.name,
            date: entry.date,
            time: isBackupTime(entry.time) ? entry.time : null,
            cause: isBackupCause(entry.cause) ? entry.cause : null,
            taskCount: typeof entry.taskCount === "number" ? entry.taskCount : null,
          },
        ]
      : [],
  );
}

/** The text of the backup `name` (any name `listBackups` gave). */
export async function readBackup(name: string): Promise<string> {
  const answer = await call("read_backup", { name });
  if (!isObject(answer) || typeof answer.content !== "string") throw unexpected("read_backup");
  return answer.content;
}

/** Whether Norva starts at login, as the autostart entry on disk says. */
export async function getStartAtLogin(): Promise<boolean> {
  const answer = await call("get_start_at_login");
  if (!isObject(answer) || typeof answer.enabled !== "boolean")
    throw unexpected("get_start_at_login");
  return answer.enabled;
}

export async function setStartAtLogin(enabled: boolean): Promise<boolean> {
  const answer = await call("set_start_at_login", { enabled });
  if (!isObject(answer) || typeof answer.enabled !== "boolean")
    throw unexpected("set_start_at_login");
  return answer.enabled;
}

/** The host's event asking the main window to open its settings, e.g. from the tray menu. */
export const OPEN_SETTINGS_EVENT = "norva:open-settings";

/** The archive of older days as the host keeps it (a stored list's text); null before the first. */
export async function readArchive(): Promise<string | null> {
  const answer = await call("read_archive");
  if (!isObject(answer) || !(typeof answer.content === "string" || answer.content === null)) {
    throw unexpected("read_archive");
  }
  return answer.content;
}

/** Replaces the archive of older days whole; rejects with the host's reason when it could not. */
export async function writeArchive(content: string): Promise<void> {
  await call("write_archive", { content });
}

/** The host's event telling the main window's page that the sync folder changed. */
export const SYNC_CHANGED_EVENT = "norva:sync-changed";

/** Lets the user pick the sync folder (the desktop's own folder chooser); nothing is set yet. */
export async function chooseSyncFolder(): Promise<FileAnswer<{ path: string }>> {
  const answer = await call("choose_sync_folder");
  if (isObject(answer) && answer.cancelled === true) return { cancelled: true };
  if (isObject(answer) && typeof answer.path === "string") {
    return { cancelled: false, path: answer.path };
  }
  throw unexpected("choose_sync_folder");
}

export interface SyncFolderState {
  /** The folder as the host keeps it (its norva/ folder inside is watched); null: sync is off. */
  folder: string | null;
  /** This computer and user, the same at every start: tells a copied home folder apart. */
  machine: string;
  /** The computer's name, the device's name until the user changes it. */
  hostName: string;
}

/**
 * Turns sync on with `path` (an existing folder, full path) or off with null. Rejects with the
 * host's reason when the folder cannot be used.
 */
export async function setSyncFolder(path: string | null): Promise<SyncFolderState> {
  const answer = await call("set_sync_folder", { path });
  if (
    isObject(answer) &&
    (typeof answer.folder === "string" || answer.folder === null) &&
    typeof answer.machine === "string"
  ) {
    const hostName = typeof answer.hostName === "string" ? answer.hostName : "This computer";
    return { folder: answer.folder, machine: answer.machine, hostName };
  }
  throw unexpected("set_sync_folder");
}

/** The files in the sync folder's device folders; `truncated`: there were more than listed. */
export async function syncList(): Promise<{
  files: { name: string; size: number }[];
  truncated: boolean;
}> {
  const answer = await call("sync_list");
  if (!isObject(answer) || !Array.isArray(answer.files)) throw unexpected("sync_list");
  const files = answer.files
    .filter(isObject)
    .flatMap((file) =>
      typeof file.name === "string" && typeof file.size === "number"
        ? [{ name: file.name, size: file.size }]
        : [],
    );
  return { files, truncated: answer.truncated === true };
}

/**
 * The text of `name` ("<device>/<file>") from byte `offset` on, as much as the host reads at
 * once (it ends on a whole character; read on from where it ended), and the file's size.
 */
export async function syncRead(
  name: string,
  offset = 0,
): Promise<{ content: string; size: number }> {
  const answer = await call("sync_read", { name, offset });
  if (!isObject(answer) || typeof answer.content !== "string" || typeof answer.size !== "number")
    throw unexpected("sync_read");
  return { content: answer.content, size: answer.size };
}

/** Adds `text` to this device's journal segment, flushed before it resolves; its new size. */
export async function syncAppend(name: string, text: string): Promise<number> {
  const answer = await call("sync_append", { name, text });
  if (!isObject(answer) || typeof answer.size !== "number") throw unexpected("sync_append");
  return answer.size;
}

/** Replaces this device's snapshot or device.json whole or not at all. */
export async function syncWrite(name: string, text: string): Promise<void> {
  await call("sync_write", { name, text });
}

/** Removes one of this device's old journal segments (one already gone is fine). */
export async function syncRemove(name: string): Promise<void> {
  await call("sync_remove", { name });
}

/** The host's sync folder as the sync engine uses it. */
export const hostSyncFolder: SyncFolder = {
  list: async () => (await syncList()).files,
  read: async (name, offset) => (await syncRead(name, offset)).content,
  append: async (name, text) => {
    await syncAppend(name, text);
  },
  write: syncWrite,
  remove: syncRemove,
};

/** The host's event carrying a request from another program: `{id, action, name?}`. */
export const REMOTE_EVENT = "norva:remote";

/** This page now hears requests from other programs: the host sends those it kept waiting. */
export const remoteListening = () => notify("remote_listening");

/** The answer to the request `id`: how it went and what to tell its sender. */
export const remoteAnswer = (args: HostCommandArgs["remote_answer"]) =>
  notify("remote_answer", args);

/** How one global key went: off, taken from other programs, or why it could not be. */
export interface GlobalKeyAnswer {
  state: "off" | "grabbed" | "taken" | "invalid";
  message: string;
}

/** The host's word on the global keys; `available` false: this desktop lets no program take keys. */
export interface GlobalKeysAnswer {
  available: boolean;
  toggle: GlobalKeyAnswer;
  popup: GlobalKeyAnswer;
}

const KEY_STATES = ["off", "grabbed", "taken", "invalid"] as const;

function readKeyAnswer(value: unknown): GlobalKeyAnswer | null {
  if (!isObject(value)) return null;
  const { state, message } = value;
  if (!KEY_STATES.includes(state as GlobalKeyAnswer["state"]) || typeof message !== "string") {
    return null;
  }
  return { state: state as GlobalKeyAnswer["state"], message };
}

/** Asks the host to take these keys from every program (null: off), giving up the ones before. */
export async function setGlobalKeys(
  keys: HostCommandArgs["set_global_keys"],
): Promise<GlobalKeysAnswer> {
  const answer = await call("set_global_keys", keys);
  if (!isObject(answer) || typeof answer.available !== "boolean") {
    throw unexpected("set_global_keys");
  }
  const toggle = readKeyAnswer(answer.toggle);
  const popup = readKeyAnswer(answer.popup);
  if (toggle === null || popup === null) throw unexpected("set_global_keys");
  return { available: answer.available, toggle, popup };
}
