import {
  AWAY_THRESHOLDS,
  updateSettings,
  useSettings,
  type AwayThreshold,
} from "../../store/settings";
import { SettingSelect } from "./setting-select";

const label = (minutes: AwayThreshold) => (minutes === 0 ? "Off" : `${minutes} min`);

/** After how long away (idle, asleep or locked) a running timer's time is questioned. */
export function AwaySetting() {
  const { awayThresholdMinutes } = useSettings();
  return (
    <SettingSelect
      label="Ask about time away after"
      description="When a timer runs while you are away or the computer sleeps, Norva asks whether to keep that time."
      slot="away-threshold"
      value={awayThresholdMinutes}
      choices={AWAY_THRESHOLDS}
      choiceLabel={label}
      onChange={(minutes) => updateSettings({ awayThresholdMinutes: minutes })}
    />
  );
}
