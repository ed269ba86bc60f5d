import { Progress as ProgressPrimitive } from "@base-ui/react/progress";
import { mergeClassNames, type WithClassName } from "./merge-class-names";

export type ProgressProps = WithClassName<ProgressPrimitive.Root.Props> & {
  trackClassName?: string;
  indicatorClassName?: string;
};

/** A determinate bar from 0 to 100; children (a label, a value) come before the track. */
export function Progress({
  className,
  trackClassName,
  indicatorClassName,
  children,
  ...props
}: ProgressProps) {
  return (
    <ProgressPrimitive.Root
      data-slot="progress"
      className={mergeClassNames("flex flex-wrap gap-3", className)}
      {...props}
    >
      {children}
      <ProgressTrack className={trackClassName}>
        <ProgressIndicator className={indicatorClassName} />
      </ProgressTrack>
    </ProgressPrimitive.Root>
  );
}

export function ProgressTrack({
  className,
  ...props
}: WithClassName<ProgressPrimitive.Track.Props>) {
  return (
    <ProgressPrimitive.Track
      data-slot="progress-track"
      className={mergeClassNames(
        "relative flex h-1 w-full items-center overflow-x-hidden rounded-full bg-muted",
        className,
      )}
      {...props}
    />
  );
}

export function ProgressIndicator({
  className,
  ...props
}: WithClassName<ProgressPrimitive.Indicator.Props>) {
  return (
    <ProgressPrimitive.Indicator
      data-slot="progress-indicator"
      className={mergeClassNames("h-full bg-primary transition-all", className)}
      {...props}
    />
  );
}
