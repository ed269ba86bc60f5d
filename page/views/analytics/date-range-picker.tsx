import { CalendarIcon } from "lucide-react";
import type { DateRange } from "react-day-picker";
import { formatRangeLabel } from "../../store/analytics";
import type { DateKey } from "../../store/task";
import { parseDateKey, toDateKey } from "../../store/time";
import { Button } from "../../widgets/button";
import { Popover, PopoverContent, PopoverTrigger } from "../../widgets/popover";
import { RangeCalendar } from "../../widgets/range-calendar";
import { useDayStart } from "../../store/tasks-store";

export interface DateRangePickerProps {
  startDate: DateKey;
  endDate: DateKey;
  onChangeRange: (start: DateKey, end: DateKey) => void;
}

/** The range a calendar selection stands for, or null when the user cleared it. */
export function rangeFromSelection(selection: DateRange | undefined): [DateKey, DateKey] | null {
  if (!selection?.from) return null;
  const start = toDateKey(selection.from);
  return [start, selection.to ? toDateKey(selection.to) : start];
}

export function DateRangePicker({ startDate, endDate, onChangeRange }: DateRangePickerProps) {
  const dayStart = useDayStart();
  return (
    <Popover>
      <PopoverTrigger render={<Button variant="outline" size="sm" />}>
        <CalendarIcon className="size-3.5" aria-hidden />
        {formatRangeLabel(startDate, endDate, dayStart)}
      </PopoverTrigger>
      <PopoverContent align="start" side="bottom" className="w-auto p-0">
        <RangeCalendar
          mode="range"
          numberOfMonths={1}
          defaultMonth={parseDateKey(endDate)}
          selected={{ from: parseDateKey(startDate), to: parseDateKey(endDate) }}
          onSelect={(selection) => {
            const range = rangeFromSelection(selection);
            if (range) onChangeRange(...range);
          }}
        />
      </PopoverContent>
    </Popover>
  );
}
