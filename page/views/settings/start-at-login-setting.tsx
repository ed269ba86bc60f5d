import { Switch } from "../../widgets/switch";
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
        <Switch
          id={id}
          checked={enabled ?? false}
          disabled={enabled === null}
          onCheckedChange={change}
        />
      </div>
      {error !== null && (
        <p role="alert" className="text-xs text-destructive">
          {error}
        </p>
      )}
    </div>
  );
}
