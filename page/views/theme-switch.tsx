import { Monitor, Moon, Sun, type LucideIcon } from "lucide-react";
import { useThemeChoice, type ThemeChoice } from "../theme-provider";

const options: { value: ThemeChoice; label: string; Icon: LucideIcon }[] = [
  { value: "light", label: "Light theme", Icon: Sun },
  { value: "dark", label: "Dark theme", Icon: Moon },
  { value: "system", label: "System theme", Icon: Monitor },
];

export function ThemeSwitch() {
  const { theme, setTheme } = useThemeChoice();
  return (
    <div
      role="group"
      aria-label="Theme"
      data-slot="theme-switch"
      className="inline-flex h-8 items-center rounded-lg bg-muted p-0.5"
    >
      {options.map(({ value, label, Icon }) => {
        const pressed = theme === value;
        return (
          <button
            key={value}
            type="button"
            aria-label={label}
            title={label}
            aria-pressed={pressed}
            onClick={() => setTheme(value)}
            className="inline-flex size-7 cursor-pointer items-center justify-center rounded-md text-muted-foreground transition-all outline-none hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring aria-pressed:bg-background aria-pressed:text-foreground aria-pressed:shadow-xs"
          >
            <Icon className="size-3.5" />
          </button>
        );
      })}
    </div>
  );
}
