// @vitest-environment node
import { describe, expect, it } from "vitest";
import { lineDiff, MAX_LINES } from "../../src/chat/lineDiff";

const lines = (n: number, tag = "") => Array.from({ length: n }, (_, i) => `line ${i}${tag}`).join("\n");
const signs = (before: string, after: string) => lineDiff(before, after).map((l) => l.sign + l.text).join("|");

describe("lineDiff", () => {
  it("keeps common lines and puts removals before additions in each run", () => {
    expect(signs("a\nb\nc\nd", "a\nB\nc\nd\ne")).toBe(" a|-b|+B| c| d|+e");
    expect(lineDiff("a\nb", "a\nc")).toEqual([
      { sign: " ", text: "a", oldNo: 1, newNo: 1 },
      { sign: "-", text: "b", oldNo: 2, newNo: null },
      { sign: "+", text: "c", oldNo: null, newNo: 2 },
    ]);
  });

  it("shows a new file as all additions and an emptied one as all removals", () => {
    expect(signs("", "x\ny\n")).toBe("+x|+y");
    expect(signs("x\ny", "")).toBe("-x|-y");
  });

  it("diffs line by line up to the limit and gives up past it", () => {
    const before = lines(MAX_LINES);
    const after = before.replace("line 300", "changed");
    const at = lineDiff(before, after);
    expect(at.filter((l) => l.sign !== " ").map((l) => l.sign + l.text)).toEqual(["-line 300", "+changed"]);
    const over = lineDiff(lines(MAX_LINES + 1), lines(MAX_LINES + 1).replace("line 300", "changed"));
    expect(over.filter((l) => l.sign === "-")).toHaveLength(MAX_LINES + 1);
    expect(over.filter((l) => l.sign === "+")).toHaveLength(MAX_LINES + 1);
    expect(over.some((l) => l.sign === " ")).toBe(false);
  });
});
