import { CalendarIcon } from "lucide-react";
import { useRef, useState } from "react";
import { formatDateLabel, getYesterdayKey, parseDateKey, toDateKey } from "../../store/time";
import { useDayStart, useTodayKey } from "../../store/tasks-store";
import { Button } from "../../widgets/button";
import { Popover, PopoverContent, PopoverTrigger } from "../../widgets/popover";
import { ToggleGroup, ToggleGroupItem } from "../../widgets/toggle-group";
import { firstOfMonth } from "./calendar-month";
import { MonthCalendar } from "./month-calendar";

interface DateSelectorProps {
  selectedDate: string;
  onSelectDate: (date: string) => void;
}

export function DateSelector({ selectedDate, onSelectDate }: DateSelectorProps) {
  const [isOpen, setIsOpen] = useState(false);
  const [viewMonth, setViewMonth] = useState(() => firstOfMonth(parseDateKey(selectedDate)));
  const wrapperRef = useRef<HTMLDivElement>(null);
  const calendarRef = useRef<HTMLDivElement>(null);

  // Read on every drawing so the buttons follow the clock past midnight.
  const todayKey = useTodayKey();
  const dayStart = useDayStart();
  const yesterdayKey = getYesterdayKey(dayStart);
  const isOtherDate = selectedDate !== todayKey && selectedDate !== yesterdayKey;
  const pressed = isOtherDate ? null : selectedDate;

  const selectKey = (key: string) => {
    onSelectDate(key);
    setViewMonth(firstOfMonth(parseDateKey(key)));
    setIsOpen(false);
  };

  return (
    <div
      ref={wrapperRef}
      data-slot="date-selector"
      className="relative flex flex-wrap items-center justify-between gap-2"
    >
      <ToggleGroup aria-label="Day" value={pressed} onValueChange={selectKey}>
        <ToggleGroupItem value={todayKey} className="transition-colors">
          Today
        </ToggleGroupItem>
        <ToggleGroupItem value={yesterdayKey} className="transition-colors">
          Yesterday
        </ToggleGroupItem>
      </ToggleGroup>
      <Popover
        open={isOpen}
        onOpenChange={(open, details) => {
          // The whole selector counts as inside: its own buttons decide what a press there does.
          const target = details.event?.target;
          if (
            !open &&
            details.reason === "outside-press" &&
            target instanceof Node &&
            wrapperRef.current?.contains(target)
          ) {
            details.cancel();
            return;
          }
          if (open) setViewMonth(firstOfMonth(parseDateKey(selectedDate)));
          setIsOpen(open);
        }}
      >
        <PopoverTrigger
          render={<Button size="sm" variant={isOtherDate ? "secondary" : "outline"} />}
          aria-label="Choose date from calendar"
        >
          <CalendarIcon aria-hidden="true" className="size-3.5" />
          {isOtherDate ? formatDateLabel(selectedDate, dayStart) : "Calendar"}
        </PopoverTrigger>
        <PopoverContent
          anchor={wrapperRef}
          align="end"
          sideOffset={8}
          aria-label="Calendar"
          // Into the grid, on the day the kit offers first: the selected one, else today.
          initialFocus={() =>
            calendarRef.current?.querySelector<HTMLElement>("[role=grid] button[tabindex='0']") ??
            true
          }
          className="w-64 gap-0 rounded-xl border border-border p-3 shadow-lg ring-0"
        >
          <div ref={calendarRef}>
            <MonthCalendar
              viewMonth={viewMonth}
              selectedDate={selectedDate}
              todayKey={todayKey}
              onChangeMonth={setViewMonth}
              onSelectDay={(day) => selectKey(toDateKey(day))}
            />
          </div>
        </PopoverContent>
      </Popover>
    </div>
  );
}
