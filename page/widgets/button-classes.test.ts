import { describe, expect, it } from "vitest";
import { buttonClasses } from "./button-classes";

describe("buttonClasses", () => {
  it("defaults to the default variant and size", () => {
    expect(buttonClasses()).toBe(buttonClasses("default", "default"));
    const classes = buttonClasses().split(" ");
    expect(classes).toEqual(expect.arrayContaining(["bg-primary", "h-8", "px-2.5", "rounded-lg"]));
  });

  it("orders shared, variant, size and extra classes", () => {
    const classes = buttonClasses("ghost", "sm", "text-destructive").split(" ");
    const at = (name: string) => classes.indexOf(name);
    expect(at("inline-flex")).toBeGreaterThanOrEqual(0);
    expect(at("inline-flex")).toBeLessThan(at("hover:bg-muted"));
    expect(at("hover:bg-muted")).toBeLessThan(at("h-7"));
    expect(at("h-7")).toBeLessThan(at("text-destructive"));
    expect(classes.at(-1)).toBe("text-destructive");
  });

  it("lets the size override the shared radius and text size, and the extra classes override both", () => {
    const small = buttonClasses("default", "sm").split(" ");
    expect(small).not.toContain("rounded-lg");
    expect(small).not.toContain("text-sm");
    expect(small).toEqual(
      expect.arrayContaining(["rounded-[min(var(--radius-md),12px)]", "text-[0.8rem]"]),
    );

    const overridden = buttonClasses("outline", "icon-sm", "size-9 bg-muted").split(" ");
    expect(overridden).not.toContain("size-7");
    expect(overridden).not.toContain("bg-background");
    expect(overridden).toEqual(expect.arrayContaining(["size-9", "bg-muted", "dark:bg-input/30"]));
  });

  it("gives the ghost icon-sm button no background until hovered", () => {
    const classes = buttonClasses("ghost", "icon-sm").split(" ");
    expect(classes.filter((c) => c.startsWith("bg-") && c !== "bg-clip-padding")).toEqual([]);
    expect(classes).toEqual(expect.arrayContaining(["size-7", "hover:bg-muted"]));
  });
});
