import { useState } from "react";
import type { SyncDevice } from "../../store/sync/sync-engine";
import { Button } from "../../widgets/button";

const lastChange = new Intl.DateTimeFormat("en-IN", { dateStyle: "medium", timeStyle: "short" });

/**
 * One device in Settings › Sync. Another device can be forgotten (asked once more in place, as
 * the row is inside the settings dialog): its changes stay merged, only the row goes.
 */
export function DeviceRow({ device, onForget }: { device: SyncDevice; onForget: () => void }) {
  const [asking, setAsking] = useState(false);
  if (asking) {
    return (
      <li className="flex items-center justify-between gap-2" data-slot="sync-forget">
        <span className="text-xs">
          Forget “{device.name}”? What it changed stays in your list; it shows here again if it
          syncs again.
        </span>
        <span className="flex shrink-0 gap-1">
          <Button variant="ghost" size="sm" onClick={() => setAsking(false)}>
            Keep
          </Button>
          <Button variant="destructive" size="sm" onClick={onForget}>
            Forget
          </Button>
        </span>
      </li>
    );
  }
  return (
    <li className="flex items-center justify-between gap-2">
      <span>
        {device.name}
        {device.thisDevice && <span className="text-muted-foreground"> · this device</span>}
      </span>
      <span className="flex items-center gap-1 text-xs text-muted-foreground">
        {device.lastChangeAt === null
          ? "no changes yet"
          : `last change ${lastChange.format(device.lastChangeAt)}`}
        {!device.thisDevice && (
          <Button
            variant="ghost"
            size="sm"
            aria-label={`Forget ${device.name}`}
            onClick={() => setAsking(true)}
          >
            Forget…
          </Button>
        )}
      </span>
    </li>
  );
}
