import { useId, type ReactNode } from "react";

/** One setting chosen from a short list: its label and explanation beside a select. */
export function SettingSelect<T extends number>({
  label,
  description,
  slot,
  value,
  choices,
  choiceLabel,
  onChange,
}: {
  label: string;
  description: ReactNode;
  slot: string;
  value: T;
  choices: readonly T[];
  choiceLabel: (choice: T) => string;
  onChange: (choice: T) => void;
}) {
  const id = useId();
  return (
    <div className="flex items-center justify-between gap-4">
      <div className="flex flex-col gap-0.5">
        <label htmlFor={id} className="text-sm">
          {label}
        </label>
        <p className="text-xs text-muted-foreground">{description}</p>
      </div>
      <select
        id={id}
        data-slot={slot}
        value={value}
        onChange={(event) => onChange(Number(event.target.value) as T)}
        className="h-8 rounded-md border border-border bg-background px-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
      >
        {choices.map((choice) => (
          <option key={choice} value={choice}>
            {choiceLabel(choice)}
          </option>
        ))}
      </select>
    </div>
  );
}
