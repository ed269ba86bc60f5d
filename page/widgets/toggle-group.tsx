import { Toggle as TogglePrimitive } from "@base-ui/react/toggle";
import { ToggleGroup as ToggleGroupPrimitive } from "@base-ui/react/toggle-group";
import { mergeClassNames, type WithClassName } from "./merge-class-names";

export type ToggleGroupProps<Value extends string> = WithClassName<
  Omit<ToggleGroupPrimitive.Props<Value>, "value" | "defaultValue" | "onValueChange" | "multiple">
> & {
  /** The pressed item's value; null when none is pressed. */
  value: Value | null;
  /** Called with the pressed item's value, also when that item was already pressed. */
  onValueChange: (value: Value) => void;
};

/**
 * A row of buttons of which at most one is pressed (aria-pressed). Pressing the pressed item
 * again keeps it pressed and reports it again: the callers treat every press as a choice.
 */
export function ToggleGroup<Value extends string>({
  value,
  onValueChange,
  className,
  ...props
}: ToggleGroupProps<Value>) {
  return (
    <ToggleGroupPrimitive<Value>
      data-slot="toggle-group"
      value={value === null ? [] : [value]}
      onValueChange={(values) => {
        // An empty list means the pressed item was pressed again.
        const pressed = values[0] ?? value;
        if (pressed !== null) onValueChange(pressed);
      }}
      className={mergeClassNames("inline-flex items-center rounded-lg bg-muted p-1", className)}
      {...props}
    />
  );
}

export function ToggleGroupItem<Value extends string>({
  className,
  ...props
}: WithClassName<TogglePrimitive.Props<Value>> & { value: Value }) {
  return (
    <TogglePrimitive<Value>
      data-slot="toggle-group-item"
      className={mergeClassNames(
        "inline-flex cursor-pointer items-center justify-center rounded-md px-3 py-1 text-xs font-medium text-muted-foreground transition-all outline-none hover:text-foreground",
        "focus-visible:ring-2 focus-visible:ring-ring",
        "data-pressed:bg-background data-pressed:text-foreground data-pressed:shadow-xs",
        "[&_svg]:pointer-events-none [&_svg]:shrink-0",
        className,
      )}
      {...props}
    />
  );
}
