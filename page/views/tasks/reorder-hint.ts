import { createContext } from "react";

/** What a focused pending row tells a screen reader about moving it from the keyboard. */
export const REORDER_HINT =
  "To move this task, press Space, then the up and down arrow keys; Space puts it down, Escape puts it back.";

/** The id of the list's hint element, which each reorderable row names as its description. */
export const ReorderHintContext = createContext<string | undefined>(undefined);
