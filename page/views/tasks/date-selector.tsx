import { CalendarIcon } from "lucide-react";
import { useRef, useState } from "react";
import { formatDateLabel, getYesterdayKey, parseDateKey, toDateKey } from "../../store/time";
import { useDayStart, useTodayKey } from "../../store/tasks-store";
import { Button } from "../../widgets/button";
import { Popover, PopoverContent, PopoverTrigger } from "../../widgets/popover";
import { ToggleGroup, ToggleGroupItem } from "../../widgets/toggle-group";
import { firstOfMonth } from "./calendar-month";
import {
  loadedMonthCalendar,
  loadMonthCalendar,
  preloadMonthCalendar,
  type MonthCalendarView,
} from "./month-calendar-loader";

interface DateSelectorProps {
  selectedDate: string;
  onSelectDate: (date: string) => void;
}

export function DateSelector({ selectedDate, onSelectDate }: DateSelectorProps) {
  const [isOpen, setIsOpen] = useState(false);
  const [Calendar, setCalendar] = useState<MonthCalendarView | null>(loadedMonthCalendar);
  const [loadFailed, setLoadFailed] = useState(false);
  const [viewMonth, setViewMonth] = useState(() => firstOfMonth(parseDateKey(selectedDate)));
  const wrapperRef = useRef<HTMLDivElement>(null);
  const calendarRef = useRef<HTMLDivElement>(null);

  // Read on every drawing so the buttons follow the clock past midnight.
  const todayKey = useTodayKey();
  const dayStart = useDayStart();
  const yesterdayKey = getYesterdayKey(dayStart);
  const isOtherDate = selectedDate !== todayKey && selectedDate !== yesterdayKey;
  const pressed = isOtherDate ? null : selectedDate;

  // The popover opens once the calendar is there, so its focus lands on a day, never on a
  // placeholder. The load is usually done by then (see MainLayout). A choice of day made while
  // it loads cancels the opening.
  const openRequest = useRef(0);
  const openCalendar = () => {
    setViewMonth(firstOfMonth(parseDateKey(selectedDate)));
    if (Calendar) {
      setIsOpen(true);
      return;
    }
    const request = ++openRequest.current;
    const stillWanted = () => request === openRequest.current;
    loadMonthCalendar().then(
      (loadedCalendar) => {
        setLoadFailed(false);
        setCalendar(() => loadedCalendar);
        if (stillWanted()) setIsOpen(true);
      },
      (error: unknown) => {
        console.error("The calendar could not be loaded", error);
        setLoadFailed(true);
        if (stillWanted()) setIsOpen(true);
      },
    );
  };

  const closeCalendar = () => {
    openRequest.current++;
    setIsOpen(false);
  };

  const selectKey = (key: string) => {
    onSelectDate(key);
    setViewMonth(firstOfMonth(parseDateKey(key)));
    closeCalendar();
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
          if (open) openCalendar();
          else closeCalendar();
        }}
      >
        <PopoverTrigger
          render={<Button size="sm" variant={isOtherDate ? "secondary" : "outline"} />}
          onPointerEnter={preloadMonthCalendar}
          onFocus={preloadMonthCalendar}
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
            {loadFailed && !Calendar && (
              <p role="alert" className="text-xs text-destructive">
                The calendar could not be loaded.
              </p>
            )}
            {Calendar && (
              <Calendar
                viewMonth={viewMonth}
                selectedDate={selectedDate}
                todayKey={todayKey}
                onChangeMonth={setViewMonth}
                onSelectDay={(day) => selectKey(toDateKey(day))}
              />
            )}
          </div>
        </PopoverContent>
      </Popover>
    </div>
  );
}
