import type { Transition } from "motion/react";

// One spring for every movement of a task row: entering, leaving, changing place, being dragged.
export const ROW_TRANSITION: Transition = { type: "spring", stiffness: 400, damping: 30 };

export const ROW_ENTER = { opacity: 0, y: 12 };

// The resting shadow has the same shape as the dragged one so Motion can interpolate between them.
export const ROW_AT_REST = { opacity: 1, y: 0, boxShadow: "0 0px 0px rgba(0,0,0,0)" };

// Played by the browser rather than through Motion's values (see useRowLeave), so the upward move
// is written as the transform itself.
export const ROW_LEAVE = { opacity: 0, transform: "translateY(-12px)" };

export const ROW_DRAGGED = { scale: 1.01, boxShadow: "0 8px 24px rgba(0,0,0,0.12)" };
