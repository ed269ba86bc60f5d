import { getDefaultClassNames } from "react-day-picker";
import { parseDateKey } from "../../store/time";
import { buttonClasses } from "../../widgets/button-classes";
import { mergeClassNames } from "../../widgets/merge-class-names";
import { RangeCalendar } from "../../widgets/range-calendar";
import { formatMonthTitle } from "./calendar-month";

interface MonthCalendarProps {
  viewMonth: Date;
  selectedDate: string;
  todayKey: string;
  onChangeMonth: (month: Date) => void;
  onSelectDay: (day: Date) => void;
}

const defaults = getDefaultClassNames();
const navButton = mergeClassNames(buttonClasses("ghost", "icon-xs"), "aria-disabled:opacity-50");

/**
 * One month of the date-picker kit in the date selector's look: 32 px days from Sunday, only the
 * month's own days, the selected day over today. The kit gives the grid its keyboard and each
 * day its full name ("Friday, December 5th, 2025").
 */
export function MonthCalendar({
  viewMonth,
  selectedDate,
  todayKey,
  onChangeMonth,
  onSelectDay,
}: MonthCalendarProps) {
  return (
    <RangeCalendar
      mode="single"
      required
      selected={parseDateKey(selectedDate)}
      onDayClick={onSelectDay}
      month={viewMonth}
      onMonthChange={onChangeMonth}
      today={parseDateKey(todayKey)}
      showOutsideDays={false}
      labels={{ labelPrevious: () => "Previous month", labelNext: () => "Next month" }}
      formatters={{ formatCaption: formatMonthTitle }}
      className="bg-transparent p-0 [--cell-size:--spacing(8)]"
      classNames={{
        root: mergeClassNames("w-full", defaults.root),
        months: mergeClassNames("relative flex flex-col", defaults.months),
        month: mergeClassNames("flex w-full flex-col", defaults.month),
        nav: mergeClassNames(
          "absolute inset-x-0 top-0 flex h-6 w-full items-center justify-between",
          defaults.nav,
        ),
        button_previous: mergeClassNames(navButton, defaults.button_previous),
        button_next: mergeClassNames(navButton, defaults.button_next),
        chevron: mergeClassNames("size-3.5", defaults.chevron),
        month_caption: mergeClassNames(
          "mb-2 flex h-6 w-full items-center justify-center px-6",
          defaults.month_caption,
        ),
        caption_label: mergeClassNames("text-xs font-semibold select-none", defaults.caption_label),
        weekdays: mergeClassNames("mb-1 flex gap-0.5", defaults.weekdays),
        weekday: mergeClassNames(
          "flex-1 py-1 text-center text-[11px] font-medium text-muted-foreground select-none",
          defaults.weekday,
        ),
        week: mergeClassNames("flex w-full gap-0.5 not-first:mt-0.5", defaults.week),
        day: mergeClassNames(
          "group/day flex flex-1 items-center justify-center p-0 select-none",
          defaults.day,
        ),
        day_button: mergeClassNames(
          "size-8 min-w-0 cursor-pointer rounded-md text-xs text-foreground transition-colors",
          "data-[selected-single=true]:font-semibold",
          "[[data-today]>&:not([data-selected-single=true])]:bg-accent [[data-today]>&:not([data-selected-single=true])]:font-medium [[data-today]>&:not([data-selected-single=true])]:text-accent-foreground",
          defaults.day_button,
        ),
        today: defaults.today,
      }}
    />
  );
}
