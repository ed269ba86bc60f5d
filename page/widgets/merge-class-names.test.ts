import { describe, expect, it } from "vitest";
import { mergeClassNames } from "./merge-class-names";

describe("mergeClassNames", () => {
  it("joins strings, lists and condition maps in order, skipping empty and false parts", () => {
    expect(
      mergeClassNames("flex", ["items-center", null, false], { hidden: false, "gap-2": true }, ""),
    ).toBe("flex items-center gap-2");
  });

  it.each([
    ["flex flex-col gap-2", "gap-0", "flex flex-col gap-0"],
    ["px-2.5 h-8", "px-4", "h-8 px-4"],
    [
      "text-muted-foreground hover:text-foreground",
      "hover:text-destructive",
      "text-muted-foreground hover:text-destructive",
    ],
    ["bg-muted dark:bg-muted/50", "bg-background", "dark:bg-muted/50 bg-background"],
    ["rounded-lg", "rounded-[min(var(--radius-md),12px)]", "rounded-[min(var(--radius-md),12px)]"],
    ["text-sm", "text-[0.8rem]", "text-[0.8rem]"],
  ])(
    "a later class wins over an earlier one on the same property: %s + %s",
    (own, caller, merged) => {
      expect(mergeClassNames(own, caller)).toBe(merged);
    },
  );

  it("keeps classes for different properties or different conditions", () => {
    expect(mergeClassNames("p-2 hover:bg-muted", "px-4 bg-primary")).toBe(
      "p-2 hover:bg-muted px-4 bg-primary",
    );
  });
});
