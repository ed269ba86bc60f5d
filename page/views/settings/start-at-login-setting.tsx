import { Switch } from "@base-ui/react/switch";
import { useEffect, useId, useState } from "react";
import { getStartAtLogin, hasHost, setStartAtLogin } from "../../host-commands";

/** The autostart switch; read from the desktop's autostart entry each time it is shown. */
export function StartAtLoginSetting() {
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [error, setError] = useState<string | null>(null);
  const id = useId();

  useEffect(() => {
    if (!hasHost()) return;
    let live = true;
    getStartAtLogin().then(
      (value) => live && setEnabled(value),
      (failure: unknown) => live && setError(String((failure as Error).message ?? failure)),
    );
    return () => {
      live = false;
    };
  }, []);

  if (!hasHost()) return null;
  const change = (next: boolean) => {
    setError(null);
    setStartAtLogin(next).then(setEnabled, (failure: unknown) =>
      setError(`Couldn't change it: ${(failure as Error).message ?? String(failure)}`),
    );
  };

  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-center justify-between gap-4">
        <label htmlFor={id} className="text-sm">
          Start at login
        </label>
        <Switch.Root
          id={id}
          data-slot="switch"
          checked={enabled ?? false}
          disabled={enabled === null}
          onCheckedChange={change}
          className="relative inline-flex h-5 w-9 shrink-0 items-center rounded-full bg-muted transition-colors outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-50 data-checked:bg-primary"
        >
          <Switch.Thumb
            data-slot="switch-thumb"
            className="block size-4 translate-x-0.5 rounded-full bg-background shadow transition-transform data-checked:translate-x-4.5"
          />
        </Switch.Root>
      </div>
      {error !== null && (
        <p role="alert" className="text-xs text-destructive">
          {error}
        </p>
      )}
    </div>
  );
}
