import {
  createContext,
  useEffect,
  useState,
  useSyncExternalStore,
  type ComponentType,
  type PointerEvent,
  type ReactNode,
  type Ref,
  type RefObject,
} from "react";

export interface ListFrameProps {
  ref?: Ref<HTMLUListElement>;
  label: string;
  className: string;
  children: ReactNode;
}

export interface PendingListFrameProps extends ListFrameProps {
  ids: string[];
  onReorder: (ids: string[]) => void;
}

export interface RowFrameProps {
  className: string;
  children: ReactNode;
}

export interface ReorderableRowFrameProps extends RowFrameProps {
  id: string;
}

/** The elements that hold the task lists and their rows. */
export interface RowFrames {
  PendingList: ComponentType<PendingListFrameProps>;
  CompletedList: ComponentType<ListFrameProps>;
  ReorderableRow: ComponentType<ReorderableRowFrameProps>;
  StaticRow: ComponentType<RowFrameProps>;
}

function StillList({ ref, label, className, children }: ListFrameProps) {
  return (
    <ul ref={ref} aria-label={label} className={className}>
      {children}
    </ul>
  );
}

function StillRow({ className, children }: RowFrameProps) {
  return (
    <li data-slot="task-row" className={className}>
      {children}
    </li>
  );
}

/**
 * Plain elements with the same look, drawn until the animation kit has loaded: it is most of the
 * main window's start script and nothing on the first screen moves, so the list is drawn first
 * and gets its movement (entering, leaving, dragging, keyboard reordering) a moment later.
 */
export const STILL_FRAMES: RowFrames = {
  PendingList: StillList,
  CompletedList: StillList,
  ReorderableRow: StillRow,
  StaticRow: StillRow,
};

/** The frames the rows of one list are drawn in; a row's frame must match its list's. */
export const RowFramesContext = createContext<RowFrames>(STILL_FRAMES);

/** Starts a drag of the row from its handle; absent while the row cannot move yet. */
export const DragStartContext = createContext<((event: PointerEvent) => void) | undefined>(
  undefined,
);

let movingFrames: RowFrames | null = null;
let loading: Promise<void> | null = null;
const listeners = new Set<() => void>();

function loadMovingFrames() {
  loading ??= import("./moving-row-frames").then(
    (module) => {
      movingFrames = module.MOVING_FRAMES;
      for (const listener of listeners) listener();
    },
    (error: unknown) => {
      // The lists keep working without movement; a later list may try again.
      loading = null;
      console.error("The task rows' animations could not be loaded", error);
    },
  );
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

const readMovingFrames = () => movingFrames;

/**
 * The frames for the list in `list`: still ones first, loading the moving ones once the page
 * has drawn a frame. A list takes them up only while nothing in it has focus: the change
 * remounts its rows' contents, and a rename being typed or a focused button must not be lost.
 */
export function useRowFrames(list: RefObject<HTMLElement | null>): RowFrames {
  const loaded = useSyncExternalStore(subscribe, readMovingFrames, readMovingFrames);
  // A list first drawn after the kit has loaded starts with it.
  const [adopted, setAdopted] = useState(loaded);

  useEffect(() => {
    if (loaded) return;
    // A frame, then a task: the first painting is done before the kit's script runs. A hidden
    // page draws no frames, so it loads once the window is shown.
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => (timer = setTimeout(loadMovingFrames, 0)));
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [loaded]);

  useEffect(() => {
    if (!loaded || adopted) return;
    const element = list.current;
    if (!element?.contains(document.activeElement)) {
      // eslint-disable-next-line react-hooks/set-state-in-effect -- the kit arrived from outside
      setAdopted(loaded);
      return;
    }
    const onFocusOut = (event: FocusEvent) => {
      if (!element.contains(event.relatedTarget as Node | null)) setAdopted(loaded);
    };
    element.addEventListener("focusout", onFocusOut);
    return () => element.removeEventListener("focusout", onFocusOut);
  }, [loaded, adopted, list]);

  return adopted ?? STILL_FRAMES;
}
