import { Monitor, Moon, Sun, type LucideIcon } from "lucide-react";
import { useThemeChoice, type ThemeChoice } from "../theme-provider";
import { ToggleGroup, ToggleGroupItem } from "../widgets/toggle-group";

const options: { value: ThemeChoice; label: string; Icon: LucideIcon }[] = [
  { value: "light", label: "Light theme", Icon: Sun },
  { value: "dark", label: "Dark theme", Icon: Moon },
  { value: "system", label: "System theme", Icon: Monitor },
];

export function ThemeSwitch() {
  const { theme, setTheme } = useThemeChoice();
  return (
    <ToggleGroup
      aria-label="Theme"
      data-slot="theme-switch"
      value={theme}
      onValueChange={setTheme}
      className="h-8 p-0.5"
    >
      {options.map(({ value, label, Icon }) => (
        <ToggleGroupItem
          key={value}
          value={value}
          aria-label={label}
          title={label}
          className="size-7 p-0"
        >
          <Icon aria-hidden="true" className="size-3.5" />
        </ToggleGroupItem>
      ))}
    </ToggleGroup>
  );
}
