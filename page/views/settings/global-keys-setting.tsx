import { Switch } from "../../widgets/switch";
import { useId, useState } from "react";
import type { GlobalKeyAnswer } from "../../host-commands";
import { useGlobalKeysReport } from "../../store/global-keys";
import {
  isAcceleratorText,
  updateSettings,
  useSettings,
  type GlobalKeys,
} from "../../store/settings";

const KEYS = [
  { id: "toggle", label: "Start or pause the timer" },
  { id: "popup", label: "Show the popup" },
] as const;

type KeyId = (typeof KEYS)[number]["id"];

interface KeyRowProps {
  id: KeyId;
  label: string;
  /** How the host's grab went; null: not told yet. */
  state: GlobalKeyAnswer["state"] | null;
  note: string | null;
}

function KeyRow({ id, label, state, note }: KeyRowProps) {
  const { globalKeys } = useSettings();
  const key = globalKeys[id];
  const [text, setText] = useState(key.accelerator);
  const [shapeError, setShapeError] = useState(false);
  const switchId = useId();
  const inputId = useId();

  const change = (next: Partial<GlobalKeys[KeyId]>) =>
    updateSettings({ globalKeys: { ...globalKeys, [id]: { ...key, ...next } } });
  const commit = () => {
    const written = text.trim();
    if (written === key.accelerator) return setShapeError(false);
    if (!isAcceleratorText(written)) return setShapeError(true);
    setShapeError(false);
    change({ accelerator: written });
  };

  return (
    <div
      className="flex flex-col gap-1"
      data-slot={`global-key-${id}`}
      data-grab={state ?? undefined}
    >
      <div className="flex items-center justify-between gap-4">
        <label htmlFor={switchId} className="text-sm">
          {label}
        </label>
        <Switch id={switchId} checked={key.on} onCheckedChange={(on) => change({ on })} />
      </div>
      <div className="flex items-center gap-2">
        <label htmlFor={inputId} className="text-xs text-muted-foreground">
          Key
        </label>
        <input
          id={inputId}
          data-slot="global-key-accelerator"
          className="h-7 flex-1 rounded-md border bg-background px-2 font-mono text-xs"
          value={text}
          spellCheck={false}
          onChange={(event) => setText(event.target.value)}
          onBlur={commit}
          onKeyDown={(event) => {
            if (event.key === "Enter") commit();
          }}
        />
      </div>
      {shapeError && (
        <p role="alert" className="text-xs text-destructive">
          Write the key as modifiers in angle brackets, then the key: &lt;Super&gt;&lt;Alt&gt;t.
        </p>
      )}
      {!shapeError && note !== null && (
        <p role="alert" data-slot="global-key-note" className="text-xs text-destructive">
          {note}
        </p>
      )}
    </div>
  );
}

/**
 * Keys that work in every program, off until the user turns them on. Where the desktop lets
 * no program take keys (Wayland), its own shortcut settings run the command line instead.
 */
export function GlobalKeysSetting() {
  const report = useGlobalKeysReport();
  const settings = useSettings();
  if (report !== null && "answer" in report && !report.answer.available) {
    return (
      <p className="text-sm text-muted-foreground" data-slot="global-keys-unavailable">
        This desktop does not let programs take keys. In its own keyboard shortcut settings, add a
        shortcut that runs <code>norva toggle</code> to start or pause the timer, or{" "}
        <code>norva open</code> to show Norva.
      </p>
    );
  }
  const noteFor = (id: KeyId): string | null => {
    if (report === null) return null;
    if ("failure" in report) return `Couldn't set the keys: ${report.failure}`;
    const { state, message } = report.answer[id];
    return state === "taken" || state === "invalid" ? message : null;
  };
  return (
    <div className="flex flex-col gap-3">
      <p className="text-xs text-muted-foreground">
        Keys that work in every program while Norva runs.
      </p>
      {KEYS.map(({ id, label }) => (
        // Drawn anew when the stored key changes (in the other window too), so the field shows it.
        <KeyRow
          key={`${id} ${settings.globalKeys[id].accelerator}`}
          id={id}
          label={label}
          state={report !== null && "answer" in report ? report.answer[id].state : null}
          note={noteFor(id)}
        />
      ))}
    </div>
  );
}
