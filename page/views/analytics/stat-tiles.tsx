import type { LucideIcon } from "lucide-react";
import { mergeClassNames } from "../../widgets/merge-class-names";

export interface StatTile {
  label: string;
  value: string | number;
  icon: LucideIcon;
  monospace?: boolean;
}

/** The boxes of both panels share this look; the utilisation card adds `gap-3`. */
export const statBoxClasses =
  "flex flex-col gap-1.5 rounded-xl border border-border bg-card p-4 text-card-foreground";

/** A row of three figures: one column when narrow, three from 40rem up. */
export function StatTiles({ tiles }: { tiles: readonly StatTile[] }) {
  return (
    <div className="grid grid-cols-1 gap-3 sm:grid-cols-3">
      {tiles.map(({ label, value, icon: Icon, monospace }) => (
        <div key={label} data-stat={label} className={statBoxClasses}>
          <div className="flex items-center justify-between text-muted-foreground">
            <span className="text-xs font-medium">{label}</span>
            <Icon className="size-3.5" aria-hidden />
          </div>
          <div
            className={mergeClassNames(
              "text-xl font-semibold tracking-tight",
              monospace && "font-mono tabular-nums",
            )}
          >
            {value}
          </div>
        </div>
      ))}
    </div>
  );
}
