import { ARCHIVE_AFTER_CHOICES, type ArchiveAfterDays } from "../../store/archive";
import { updateSettings, useSettings } from "../../store/settings";
import { SettingSelect } from "./setting-select";

const label = (days: ArchiveAfterDays) => {
  if (days === 0) return "Never";
  if (days % 365 === 0) return days === 365 ? "1 year" : `${days / 365} years`;
  return `${Math.round(days / 30)} months`;
};

/** After how long a day's tasks leave the list for the archive file. */
export function ArchiveSetting() {
  const { archiveAfterDays } = useSettings();
  return (
    <SettingSelect
      label="Archive days older than"
      description="Older days move to an archive file beside the list, so the list never fills up. They stay in the calendar, exports and backups."
      slot="archive-after"
      value={archiveAfterDays}
      choices={ARCHIVE_AFTER_CHOICES}
      choiceLabel={label}
      onChange={(days) => updateSettings({ archiveAfterDays: days })}
    />
  );
}
