import { ChevronDownIcon, ChevronLeftIcon, ChevronRightIcon } from "lucide-react";
import { useEffect, useRef, type ComponentProps } from "react";
import {
  DayPicker,
  getDefaultClassNames,
  type ChevronProps,
  type DayButtonProps,
  type RootProps,
} from "react-day-picker";
import { Button } from "./button";
import { buttonClasses } from "./button-classes";
import { mergeClassNames } from "./merge-class-names";

export type RangeCalendarProps = ComponentProps<typeof DayPicker>;

/**
 * The date-picker kit drawn in the page's look. The kit's own style sheet is not loaded, but
 * its accent variables still default to blue, so they are pointed at the page's tokens.
 */
export function RangeCalendar({
  className,
  classNames,
  showOutsideDays = true,
  captionLayout = "label",
  components,
  ...props
}: RangeCalendarProps) {
  const defaults = getDefaultClassNames();
  return (
    <DayPicker
      showOutsideDays={showOutsideDays}
      captionLayout={captionLayout}
      className={mergeClassNames(
        "group/calendar bg-background p-2 [--cell-radius:var(--radius-md)] [--cell-size:--spacing(7)]",
        "[--rdp-accent-background-color:var(--muted)] [--rdp-accent-color:var(--primary)]",
        "[[data-slot=card-content]_&]:bg-transparent [[data-slot=popover-content]_&]:bg-transparent",
        String.raw`rtl:**:[.rdp-button\_next>svg]:rotate-180 rtl:**:[.rdp-button\_previous>svg]:rotate-180`,
        className,
      )}
      classNames={{
        root: mergeClassNames("w-fit", defaults.root),
        months: mergeClassNames("relative flex flex-col gap-4 md:flex-row", defaults.months),
        month: mergeClassNames("flex w-full flex-col gap-4", defaults.month),
        nav: mergeClassNames(
          "absolute inset-x-0 top-0 flex w-full items-center justify-between gap-1",
          defaults.nav,
        ),
        button_previous: mergeClassNames(
          buttonClasses("ghost"),
          "size-(--cell-size) p-0 select-none aria-disabled:opacity-50",
          defaults.button_previous,
        ),
        button_next: mergeClassNames(
          buttonClasses("ghost"),
          "size-(--cell-size) p-0 select-none aria-disabled:opacity-50",
          defaults.button_next,
        ),
        month_caption: mergeClassNames(
          "flex h-(--cell-size) w-full items-center justify-center px-(--cell-size)",
          defaults.month_caption,
        ),
        dropdowns: mergeClassNames(
          "flex h-(--cell-size) w-full items-center justify-center gap-1.5 text-sm font-medium",
          defaults.dropdowns,
        ),
        dropdown_root: mergeClassNames("relative rounded-(--cell-radius)", defaults.dropdown_root),
        dropdown: mergeClassNames("absolute inset-0 bg-popover opacity-0", defaults.dropdown),
        caption_label: mergeClassNames(
          "font-medium select-none",
          captionLayout === "label"
            ? "text-sm"
            : "flex items-center gap-1 rounded-(--cell-radius) text-sm [&>svg]:size-3.5 [&>svg]:text-muted-foreground",
          defaults.caption_label,
        ),
        month_grid: "w-full border-collapse",
        weekdays: mergeClassNames("flex", defaults.weekdays),
        weekday: mergeClassNames(
          "flex-1 rounded-(--cell-radius) text-[0.8rem] font-normal text-muted-foreground select-none",
          defaults.weekday,
        ),
        week: mergeClassNames("mt-2 flex w-full", defaults.week),
        day: mergeClassNames(
          "group/day relative aspect-square h-full w-full rounded-(--cell-radius) p-0 text-center select-none",
          "[&:last-child[data-selected=true]_button]:rounded-r-(--cell-radius) [&:first-child[data-selected=true]_button]:rounded-l-(--cell-radius)",
          defaults.day,
        ),
        range_start: mergeClassNames("rounded-l-(--cell-radius) bg-muted", defaults.range_start),
        range_middle: mergeClassNames("rounded-none", defaults.range_middle),
        range_end: mergeClassNames("rounded-r-(--cell-radius) bg-muted", defaults.range_end),
        today: mergeClassNames(
          "rounded-(--cell-radius) bg-muted text-foreground data-[selected=true]:rounded-none",
          defaults.today,
        ),
        outside: mergeClassNames(
          "text-muted-foreground aria-selected:text-muted-foreground",
          defaults.outside,
        ),
        disabled: mergeClassNames("text-muted-foreground opacity-50", defaults.disabled),
        hidden: mergeClassNames("invisible", defaults.hidden),
        ...classNames,
      }}
      components={{
        Root: RangeCalendarRoot,
        Chevron: RangeCalendarChevron,
        DayButton: RangeCalendarDayButton,
        ...components,
      }}
      {...props}
    />
  );
}

// Parts given to the kit are defined once here: a component made during render would be a new
// type each time, and the whole calendar would be rebuilt on every redraw of its parent.
function RangeCalendarRoot({ className, rootRef, ...props }: RootProps) {
  return <div data-slot="calendar" ref={rootRef} className={className} {...props} />;
}

function RangeCalendarChevron({ className, orientation, ...props }: ChevronProps) {
  const Icon =
    orientation === "left"
      ? ChevronLeftIcon
      : orientation === "right"
        ? ChevronRightIcon
        : ChevronDownIcon;
  return <Icon className={mergeClassNames("size-4", className)} {...props} />;
}

function RangeCalendarDayButton({ className, day, modifiers, ...props }: DayButtonProps) {
  const defaults = getDefaultClassNames();
  const ref = useRef<HTMLButtonElement>(null);
  // The kit moves its focus mark with the arrow keys; the real input focus follows it.
  useEffect(() => {
    if (modifiers.focused) ref.current?.focus();
  }, [modifiers.focused]);
  const selectedSingle =
    modifiers.selected && !modifiers.range_start && !modifiers.range_end && !modifiers.range_middle;
  return (
    <Button
      ref={ref}
      variant="ghost"
      size="icon"
      data-day={day.date.toLocaleDateString()}
      data-selected-single={selectedSingle}
      data-range-start={modifiers.range_start}
      data-range-end={modifiers.range_end}
      data-range-middle={modifiers.range_middle}
      className={mergeClassNames(
        "relative isolate z-10 flex aspect-square size-auto w-full min-w-(--cell-size) flex-col gap-1 border-0 leading-none font-normal",
        "group-data-[focused=true]/day:relative group-data-[focused=true]/day:z-10 group-data-[focused=true]/day:border-ring group-data-[focused=true]/day:ring-[3px] group-data-[focused=true]/day:ring-ring/50",
        "data-[selected-single=true]:bg-primary data-[selected-single=true]:text-primary-foreground",
        "data-[range-middle=true]:rounded-none data-[range-middle=true]:bg-muted data-[range-middle=true]:text-foreground",
        "data-[range-start=true]:rounded-(--cell-radius) data-[range-start=true]:rounded-l-(--cell-radius) data-[range-start=true]:bg-primary data-[range-start=true]:text-primary-foreground",
        "data-[range-end=true]:rounded-(--cell-radius) data-[range-end=true]:rounded-r-(--cell-radius) data-[range-end=true]:bg-primary data-[range-end=true]:text-primary-foreground",
        "dark:hover:text-foreground [&>span]:text-xs [&>span]:opacity-70",
        defaults.day,
        className,
      )}
      {...props}
    />
  );
}
