import { describe, expect, it } from "vitest";
import { buttonClasses } from "./button-classes";

describe("buttonClasses", () => {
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
});
