import { Switch as SwitchPrimitive } from "@base-ui/react/switch";
import { mergeClassNames, type WithClassName } from "./merge-class-names";

/** An on/off switch, 36 × 20 px, the thumb sliding right when on. */
export function Switch({ className, ...props }: WithClassName<SwitchPrimitive.Root.Props>) {
  return (
    <SwitchPrimitive.Root
      data-slot="switch"
      className={mergeClassNames(
        "relative inline-flex h-5 w-9 shrink-0 items-center rounded-full bg-muted transition-colors outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-50 data-checked:bg-primary",
        className,
      )}
      {...props}
    >
      <SwitchPrimitive.Thumb
        data-slot="switch-thumb"
        className="block size-4 translate-x-0.5 rounded-full bg-background shadow transition-transform data-checked:translate-x-4.5"
      />
    </SwitchPrimitive.Root>
  );
}
