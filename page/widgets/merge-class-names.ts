import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

/** Joins class lists; where two utilities set the same property, the later one wins. */
export function mergeClassNames(...parts: ClassValue[]): string {
  return twMerge(clsx(parts));
}

/**
 * A kit part's props with `className` as a plain string: the kit also takes a function of the
 * part's state there, which the widgets' class merge does not.
 */
export type WithClassName<P> = Omit<P, "className"> & { className?: string };
