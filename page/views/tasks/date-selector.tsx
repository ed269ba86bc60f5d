import { CalendarIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { formatDateLabel, getYesterdayKey, parseDateKey, toDateKey } from "../../store/time";
import { useTodayKey } from "../../store/tasks-store";
import { Button } from "../../widgets/button";
import { mergeClassNames } from "../../widgets/merge-class-names";
import { firstOfMonth, shiftMonth } from "./calendar-month";
import { MonthCalendar } from "./month-calendar";

interface DateSelectorProps {
  selectedDate: string;
  onSelectDate: (date: string) => void;
}

export function DateSelector({ selectedDate, onSelectDate }: DateSelectorProps) {
  const [isOpen, setIsOpen] = useState(false);
  const [viewMonth, setViewMonth] = useState(() => firstOfMonth(parseDateKey(selectedDate)));
  const wrapperRef = useRef<HTMLDivElement>(null);

  // Read on every drawing so the buttons follow the clock past midnight.
  const todayKey = useTodayKey();
  const yesterdayKey = getYesterdayKey();
  const isOtherDate = selectedDate !== todayKey && selectedDate !== yesterdayKey;

  useEffect(() => {
    if (!isOpen) return;
    const closeOnOutsidePress = (event: MouseEvent) => {
      if (!wrapperRef.current?.contains(event.target as Node)) setIsOpen(false);
    };
    const closeOnEscape = (event: KeyboardEvent) => {
      if (event.key === "Escape") setIsOpen(false);
    };
    document.addEventListener("mousedown", closeOnOutsidePress);
    document.addEventListener("keydown", closeOnEscape);
    return () => {
      document.removeEventListener("mousedown", closeOnOutsidePress);
      document.removeEventListener("keydown", closeOnEscape);
    };
  }, [isOpen]);

  const selectKey = (key: string) => {
    onSelectDate(key);
    setViewMonth(firstOfMonth(parseDateKey(key)));
    setIsOpen(false);
  };

  const toggleCalendar = () => {
    if (!isOpen) setViewMonth(firstOfMonth(parseDateKey(selectedDate)));
    setIsOpen(!isOpen);
  };

  const segment = (label: string, key: string) => {
    const isSelected = selectedDate === key;
    return (
      <button
        type="button"
        aria-pressed={isSelected}
        className={mergeClassNames(
          "cursor-pointer rounded-md px-3 py-1 text-xs font-medium transition-colors",
          isSelected
            ? "bg-background text-foreground shadow-xs"
            : "text-muted-foreground hover:text-foreground",
        )}
        onClick={() => selectKey(key)}
      >
        {label}
      </button>
    );
  };

  return (
    <div
      ref={wrapperRef}
      data-slot="date-selector"
      className="relative flex flex-wrap items-center justify-between gap-2"
    >
      <div className="flex rounded-lg bg-muted p-1">
        {segment("Today", todayKey)}
        {segment("Yesterday", yesterdayKey)}
      </div>
      <Button
        size="sm"
        variant={isOtherDate ? "secondary" : "outline"}
        aria-expanded={isOpen}
        aria-label="Choose date from calendar"
        onClick={toggleCalendar}
      >
        <CalendarIcon className="size-3.5" />
        {isOtherDate ? formatDateLabel(selectedDate) : "Calendar"}
      </Button>
      {isOpen && (
        <MonthCalendar
          viewMonth={viewMonth}
          selectedDate={selectedDate}
          todayKey={todayKey}
          onPreviousMonth={() => setViewMonth(shiftMonth(viewMonth, -1))}
          onNextMonth={() => setViewMonth(shiftMonth(viewMonth, 1))}
          onSelectDay={(day) =>
            selectKey(toDateKey(new Date(viewMonth.getFullYear(), viewMonth.getMonth(), day)))
          }
        />
      )}
    </div>
  );
}
