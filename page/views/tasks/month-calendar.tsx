import { ChevronLeft, ChevronRight } from "lucide-react";
import { toDateKey } from "../../store/time";
import { Button } from "../../widgets/button";
import { mergeClassNames } from "../../widgets/merge-class-names";
import { daysInMonth, formatMonthTitle, leadingBlankCount } from "./calendar-month";

const WEEKDAYS = ["Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"];

interface MonthCalendarProps {
  viewMonth: Date;
  selectedDate: string;
  todayKey: string;
  onPreviousMonth: () => void;
  onNextMonth: () => void;
  onSelectDay: (day: number) => void;
}

export function MonthCalendar({
  viewMonth,
  selectedDate,
  todayKey,
  onPreviousMonth,
  onNextMonth,
  onSelectDay,
}: MonthCalendarProps) {
  const blanks = Array.from({ length: leadingBlankCount(viewMonth) }, (_, i) => i);
  const days = Array.from({ length: daysInMonth(viewMonth) }, (_, i) => i + 1);
  const year = viewMonth.getFullYear();
  const month = viewMonth.getMonth();

  return (
    <div
      role="dialog"
      aria-label="Calendar"
      data-slot="month-calendar"
      className="absolute top-full right-0 z-50 mt-2 w-64 rounded-xl border border-border bg-popover p-3 text-popover-foreground shadow-lg"
    >
      <div className="mb-2 flex items-center justify-between">
        <Button
          variant="ghost"
          size="icon-xs"
          aria-label="Previous month"
          onClick={onPreviousMonth}
        >
          <ChevronLeft className="size-3.5" />
        </Button>
        <span className="text-xs font-semibold">{formatMonthTitle(viewMonth)}</span>
        <Button variant="ghost" size="icon-xs" aria-label="Next month" onClick={onNextMonth}>
          <ChevronRight className="size-3.5" />
        </Button>
      </div>
      <div className="mb-1 grid grid-cols-7 text-center text-[11px] font-medium text-muted-foreground">
        {WEEKDAYS.map((name) => (
          <span key={name} className="py-1">
            {name}
          </span>
        ))}
      </div>
      <div data-slot="month-calendar-days" className="grid grid-cols-7 gap-0.5">
        {blanks.map((i) => (
          <span key={`blank-${i}`} data-blank="" aria-hidden="true" className="size-8" />
        ))}
        {days.map((day) => {
          const key = toDateKey(new Date(year, month, day));
          const isSelected = key === selectedDate;
          const isToday = key === todayKey;
          return (
            <button
              key={day}
              type="button"
              aria-pressed={isSelected}
              className={mergeClassNames(
                "flex size-8 cursor-pointer items-center justify-center rounded-md text-xs transition-colors",
                isSelected
                  ? "bg-primary font-semibold text-primary-foreground"
                  : isToday
                    ? "bg-accent font-medium text-accent-foreground"
                    : "text-foreground hover:bg-muted",
              )}
              onClick={() => onSelectDay(day)}
            >
              {day}
            </button>
          );
        })}
      </div>
    </div>
  );
}
