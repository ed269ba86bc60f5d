import { useId } from "react";
import {
  AWAY_THRESHOLDS,
  updateSettings,
  useSettings,
  type AwayThreshold,
} from "../../store/settings";

const label = (minutes: AwayThreshold) => (minutes === 0 ? "Off" : `${minutes} min`);

/** After how long away (idle, asleep or locked) a running timer's time is questioned. */
export function AwaySetting() {
  const { awayThresholdMinutes } = useSettings();
  const id = useId();
  return (
    <div className="flex items-center justify-between gap-4">
      <div className="flex flex-col gap-0.5">
        <label htmlFor={id} className="text-sm">
          Ask about time away after
        </label>
        <p className="text-xs text-muted-foreground">
          When a timer runs while you are away or the computer sleeps, Norva asks whether to keep
          that time.
        </p>
      </div>
      <select
        id={id}
        data-slot="away-threshold"
        value={awayThresholdMinutes}
        onChange={(event) =>
          updateSettings({ awayThresholdMinutes: Number(event.target.value) as AwayThreshold })
        }
        className="h-8 rounded-md border border-border bg-background px-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
      >
        {AWAY_THRESHOLDS.map((minutes) => (
          <option key={minutes} value={minutes}>
            {label(minutes)}
          </option>
        ))}
      </select>
    </div>
  );
}
