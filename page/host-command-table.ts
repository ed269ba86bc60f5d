// The host's native commands and their arguments, rendered from its command table
// (host/src/lib/command_table.cpp). Not to be edited: a host test fails when this file and
// the table differ, and says how to write it again.

/** The arguments of a command that takes none. */
export type NoArgs = Record<string, never>;

/** Each command's arguments, by the command's name. */
export interface HostCommandArgs {
  quit_app: NoArgs;
  open_main_window: NoArgs;
  close_popup_window: NoArgs;
  update_menu_bar_title: {
    title: string;
  };
  update_timer_state: {
    runningId: string | null;
    runningName: string | null;
    runningFocusMs: number | null;
    todayFocusMs: number;
    todayCounting: boolean;
  };
  get_start_at_login: NoArgs;
  set_start_at_login: {
    enabled: boolean;
  };
  set_away_threshold: {
    minutes: 0 | 5 | 10 | 15 | 30;
  };
  take_restore_notice: NoArgs;
  get_start_copy: NoArgs;
  page_drawn: {
    /** A colour, "#rrggbb". */
    background?: string;
  };
  save_file: {
    suggestedName: string;
    filterName: string;
    mime: string;
    content: string;
  };
  open_file: {
    filterName: string;
    patterns: string[];
  };
  write_backup: {
    /** A day, YYYY-MM-DD. */
    date: string;
    /** JSON text. */
    content: string;
    cause?: "merge" | "replace" | "clear";
  };
  list_backups: NoArgs;
  read_backup: {
    name: string;
  };
  read_archive: NoArgs;
  write_archive: {
    /** JSON text of a list. At most 200000000 bytes. */
    content: string;
  };
  choose_sync_folder: NoArgs;
  set_sync_folder: {
    path: string | null;
  };
  sync_list: NoArgs;
  sync_read: {
    /** At most 511 bytes. */
    name: string;
    offset?: number;
  };
  sync_append: {
    /** At most 511 bytes. */
    name: string;
    /** At most 16777216 bytes. */
    text: string;
  };
  sync_write: {
    /** At most 511 bytes. */
    name: string;
    /** At most 16777216 bytes. */
    text: string;
  };
  sync_remove: {
    /** At most 511 bytes. */
    name: string;
  };
  remote_listening: NoArgs;
  remote_answer: {
    id: number;
    outcome: "ok" | "unknown" | "ambiguous" | "refused";
    /** At most 65536 bytes. */
    message: string;
  };
  set_global_keys: {
    /** At most 64 bytes. */
    toggle: string | null;
    /** At most 64 bytes. */
    popup: string | null;
  };
}

export type HostCommand = keyof HostCommandArgs;
