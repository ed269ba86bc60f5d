import { AnimatePresence, motion, Reorder, useDragControls } from "motion/react";
import { useContext, useMemo, type PointerEvent } from "react";
import { ReorderHintContext } from "./reorder-hint";
import type {
  ListFrameProps,
  PendingListFrameProps,
  ReorderableRowFrameProps,
  RowFrameProps,
  RowFrames,
} from "./row-frames";
import { DragStartContext } from "./row-frames";
import { ROW_AT_REST, ROW_DRAGGED, ROW_ENTER, ROW_TRANSITION } from "./row-motion";
import { useRowLeave } from "./use-row-leave";

// In both lists, rows already there when the list is drawn stand still; only later ones enter.
function PendingList({ ref, ids, onReorder, label, className, children }: PendingListFrameProps) {
  return (
    <Reorder.Group
      ref={ref}
      axis="y"
      values={ids}
      onReorder={onReorder}
      aria-label={label}
      className={className}
    >
      <AnimatePresence initial={false}>{children}</AnimatePresence>
    </Reorder.Group>
  );
}

function CompletedList({ ref, label, className, children }: ListFrameProps) {
  return (
    <ul ref={ref} aria-label={label} className={className}>
      <AnimatePresence initial={false}>{children}</AnimatePresence>
    </ul>
  );
}

// Each frame plays its own leave (useRowLeave), so it must be the component that draws the row.
function ReorderableRow({ id, className, children }: ReorderableRowFrameProps) {
  const scope = useRowLeave<HTMLLIElement>();
  const dragControls = useDragControls();
  const startDrag = useMemo(
    () => (event: PointerEvent) => dragControls.start(event),
    [dragControls],
  );
  return (
    <Reorder.Item
      ref={scope}
      value={id}
      aria-describedby={useContext(ReorderHintContext)}
      data-slot="task-row"
      dragListener={false}
      dragControls={dragControls}
      initial={ROW_ENTER}
      animate={ROW_AT_REST}
      whileDrag={ROW_DRAGGED}
      transition={ROW_TRANSITION}
      className={className}
    >
      <DragStartContext value={startDrag}>{children}</DragStartContext>
    </Reorder.Item>
  );
}

function StaticRow({ className, children }: RowFrameProps) {
  const scope = useRowLeave<HTMLLIElement>();
  return (
    <motion.li
      ref={scope}
      data-slot="task-row"
      initial={ROW_ENTER}
      animate={ROW_AT_REST}
      transition={ROW_TRANSITION}
      className={className}
    >
      {children}
    </motion.li>
  );
}

/** The lists and rows with movement: entering, leaving, dragging and keyboard reordering. */
export const MOVING_FRAMES: RowFrames = { PendingList, CompletedList, ReorderableRow, StaticRow };
