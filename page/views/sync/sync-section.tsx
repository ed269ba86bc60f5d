import { FolderSync } from "lucide-react";
import { useId, useState } from "react";
import { errorMessage } from "../../error-message";
import { describeSyncNotice, describeSyncProblem } from "../../store/sync/sync-messages";
import { Button } from "../../widgets/button";
import { DeviceRow } from "./device-row";
import { useSync, useSyncStatus } from "./sync-context";

/**
 * Settings › Sync: the folder a folder-sync engine copies between the user's computers (off
 * until chosen), this device's name, the devices seen there and any problem.
 */
export function SyncSection() {
  const sync = useSync();
  const status = useSyncStatus(sync?.engine ?? null);
  const [failure, setFailure] = useState<string | null>(null);
  const nameId = useId();
  if (sync === null) return null;

  const attempt = (work: () => Promise<void>) =>
    work().then(
      () => setFailure(null),
      (error: unknown) => setFailure(errorMessage(error)),
    );
  const names = (id: string) => status?.devices.find((d) => d.id === id)?.name ?? id.slice(0, 8);
  const problem = failure ?? sync.failure;

  return (
    <div data-slot="sync-section" className="flex flex-col gap-3 text-sm">
      <div className="flex items-center justify-between gap-4">
        <div className="flex min-w-0 flex-col gap-0.5">
          <span>Sync folder</span>
          <span data-slot="sync-folder" className="truncate text-xs text-muted-foreground">
            {sync.folder ?? "Off"}
          </span>
        </div>
        <div className="flex shrink-0 gap-2">
          {sync.folder !== null && (
            <Button variant="ghost" size="sm" onClick={() => void attempt(sync.turnOff)}>
              Turn off
            </Button>
          )}
          <Button variant="outline" size="sm" onClick={() => void attempt(sync.choose)}>
            <FolderSync />
            Choose…
          </Button>
        </div>
      </div>
      <p className="text-xs text-muted-foreground">
        Pick a folder that Syncthing, Nextcloud, Dropbox or a network share copies between your
        computers. Each computer writes only its own files there, so changes from all of them are
        kept and nothing needs choosing.
      </p>
      {status !== null && (
        <>
          <div className="flex items-center justify-between gap-4">
            <label htmlFor={nameId}>This device&apos;s name</label>
            <input
              id={nameId}
              data-slot="sync-device-name"
              defaultValue={status.deviceName}
              maxLength={100}
              onBlur={(event) => void attempt(() => sync.rename(event.target.value))}
              className="h-8 w-44 rounded-md border border-border bg-background px-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
            />
          </div>
          <ul aria-label="Devices" data-slot="sync-devices" className="flex flex-col gap-1">
            {status.devices.map((device) => (
              <DeviceRow
                key={device.id}
                device={device}
                onForget={() => sync.engine?.forget(device.id)}
              />
            ))}
          </ul>
          {status.notices.map((notice, index) => (
            <p key={`n${index}`} role="status" className="text-xs text-muted-foreground">
              {describeSyncNotice(notice, names)}
            </p>
          ))}
          {status.problems.map((item, index) => (
            <p key={`p${index}`} role="alert" className="text-xs text-destructive">
              {describeSyncProblem(item, names)}
            </p>
          ))}
        </>
      )}
      {problem !== null && (
        <p role="alert" data-slot="sync-failure" className="text-xs text-destructive">
          {problem}
        </p>
      )}
    </div>
  );
}
