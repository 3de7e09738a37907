// @vitest-environment node
import { describe, expect, it } from "vitest";
import { charCount, clipChars } from "../../src/base/chars";

describe("chars", () => {
  it("counts and clips code points as the back end does", () => {
    const astral = "\u{1F600}".repeat(40);
    expect(astral.length).toBe(80);
    expect(charCount(astral)).toBe(40);
    expect(clipChars(astral + "x", 40)).toBe(astral);
    expect(clipChars("abc", 40)).toBe("abc");
  });
});
