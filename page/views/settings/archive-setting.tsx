import { useId } from "react";
import { ARCHIVE_AFTER_CHOICES, type ArchiveAfterDays } from "../../store/archive";
import { updateSettings, useSettings } from "../../store/settings";

const label = (days: ArchiveAfterDays) =>
  days === 0
    ? "Never"
    : days % 365 === 0
      ? `${days / 365} year${days === 365 ? "" : "s"}`
      : `${Math.round(days / 30)} months`;

/** After how long a day's tasks leave the list for the archive file. */
export function ArchiveSetting() {
  const { archiveAfterDays } = useSettings();
  const id = useId();
  return (
    <div className="flex items-center justify-between gap-4">
      <div className="flex flex-col gap-0.5">
        <label htmlFor={id} className="text-sm">
          Archive days older than
        </label>
        <p className="text-xs text-muted-foreground">
          Older days move to an archive file beside the list, so the list never fills up. They stay
          in the calendar, exports and backups.
        </p>
      </div>
      <select
        id={id}
        data-slot="archive-after"
        value={archiveAfterDays}
        onChange={(event) =>
          updateSettings({ archiveAfterDays: Number(event.target.value) as ArchiveAfterDays })
        }
        className="h-8 rounded-md border border-border bg-background px-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
      >
        {ARCHIVE_AFTER_CHOICES.map((days) => (
          <option key={days} value={days}>
            {label(days)}
          </option>
        ))}
      </select>
    </div>
  );
}
