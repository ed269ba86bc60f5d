// Shared look of the add and rename fields: neutral focus ring, amber while a message shows.
export const TASK_NAME_FIELD_CLASSES =
  "min-w-0 flex-1 border border-input bg-background text-sm text-foreground outline-none placeholder:text-muted-foreground focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50 aria-invalid:border-amber-500 aria-invalid:focus-visible:border-amber-500 aria-invalid:focus-visible:ring-amber-500/25";

// Typing stops here; a stored name that is longer still loads and shows whole, since the
// limit binds only what the user types.
export const TASK_NAME_MAX_LENGTH = 500;
