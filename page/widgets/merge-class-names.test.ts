import { describe, expect, it } from "vitest";
import { mergeClassNames } from "./merge-class-names";

describe("mergeClassNames", () => {
  it("joins every kind of part in order and lets a later class win on the same property only", () => {
    expect(
      mergeClassNames(
        "flex gap-2 hover:text-foreground",
        ["px-2", null, false],
        { hidden: false, "gap-0": true },
        "",
        "hover:text-destructive p-4",
      ),
    ).toBe("flex gap-0 hover:text-destructive p-4");
  });
});
