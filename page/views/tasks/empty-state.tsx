import type { LucideIcon } from "lucide-react";

interface EmptyStateProps {
  icon: LucideIcon;
  heading: string;
  text: string;
}

/** Dashed placeholder that fills a status tab when it has no tasks. */
export function EmptyState({ icon: Icon, heading, text }: EmptyStateProps) {
  return (
    <div
      data-slot="empty-state"
      className="flex flex-1 flex-col items-center justify-center rounded-xl border border-dashed border-border/80 bg-card/40 p-8 text-center"
    >
      <div className="mb-3 flex size-10 items-center justify-center rounded-lg bg-muted text-muted-foreground">
        <Icon aria-hidden="true" className="size-5" />
      </div>
      <h2 className="text-base font-medium text-foreground">{heading}</h2>
      <p className="mt-1 max-w-xs text-sm text-muted-foreground">{text}</p>
    </div>
  );
}
