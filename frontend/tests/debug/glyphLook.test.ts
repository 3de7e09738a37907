// @vitest-environment node
import { describe, expect, it } from "vitest";
import { glyphLook } from "../../src/debug/glyphLook";
import type { SourceBreakpoint } from "../../src/debug/breakpoints";

const bp = (patch: Partial<SourceBreakpoint> = {}): SourceBreakpoint => ({ id: "b", path: "/p/a.py", line: 3, enabled: true, ...patch });

describe("breakpoint glyphs", () => {
  it.each([
    ["a plain one", bp(), false, undefined, false, "zv-bp-glyph", "Breakpoint"],
    ["all deactivated", bp({ condition: "x" }), true, undefined, true, "zv-bp-glyph zv-disabled zv-conditional", "Breakpoints are deactivated"],
    ["a disabled one", bp({ enabled: false }), false, undefined, false, "zv-bp-glyph zv-disabled", "Disabled breakpoint"],
    ["a logpoint", bp({ logMessage: "x={x}", condition: "y" }), false, undefined, false, "zv-bp-glyph zv-log", "Logpoint: x={x}"],
    ["a conditional one", bp({ condition: "x > 1" }), false, undefined, false, "zv-bp-glyph zv-conditional", "Condition: x > 1"],
    ["a hit count", bp({ hitCondition: "3" }), false, undefined, false, "zv-bp-glyph zv-conditional", "Hit count: 3"],
    ["unverified while debugging", bp(), false, { verified: false, message: "no code here" }, true, "zv-bp-glyph zv-unverified", "Breakpoint (not verified by the debug adapter)\n\nno code here"],
    ["unverified status without a session", bp(), false, { verified: false }, false, "zv-bp-glyph", "Breakpoint"],
    ["verified with a message", bp(), false, { verified: true, message: "moved" }, true, "zv-bp-glyph", "Breakpoint\n\nmoved"],
  ])("%s", (_name, b, allDisabled, status, debugging, className, hover) => {
    expect(glyphLook(b, allDisabled, status, debugging)).toEqual({ className, hover });
  });
});
