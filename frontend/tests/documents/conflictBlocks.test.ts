import { describe, expect, it } from "vitest";
import { acceptAllText, acceptEdit, adjacentBlock, changedSpan, parseConflictBlocks, type ConflictChoice } from "../../src/documents/conflictBlocks";

function apply(text: string, choice: ConflictChoice, index = 0): string {
  const lines = text.split("\n");
  const block = parseConflictBlocks(lines)[index];
  const edit = acceptEdit(block, choice, lines.length, (l) => lines[l - 1].length, "\n");
  const offset = (line: number, column: number) => lines.slice(0, line - 1).reduce((n, l) => n + l.length + 1, 0) + column - 1;
  return text.slice(0, offset(edit.range.startLineNumber, edit.range.startColumn)) + edit.text + text.slice(offset(edit.range.endLineNumber, edit.range.endColumn));
}

describe("conflict blocks", () => {
  const text = ["a", "<<<<<<< HEAD", "mine", "||||||| base", "old", "=======", "theirs", ">>>>>>> feature", "z"].join("\n");

  it("parse parts with their labels, and restart on a second opening marker", () => {
    const [block] = parseConflictBlocks(text.split("\n"));
    expect(block).toMatchObject({ start: 2, end: 8, separator: 6, baseLine: 4, current: { label: "HEAD", lines: ["mine"] }, base: { label: "base", lines: ["old"] }, incoming: { label: "feature", lines: ["theirs"] } });
    const restarted = parseConflictBlocks(["<<<<<<< a", "x", "<<<<<<< b", "y", "=======", "w", ">>>>>>>"]);
    expect(restarted).toHaveLength(1);
    expect(restarted[0].start).toBe(3);
    expect(parseConflictBlocks(["<<<<<<<<< not a marker", "=======", ">>>>>>>"])).toEqual([]);
  });

  it("accept one side as an edit that leaves no stray line", () => {
    const cases: [string, ConflictChoice, string][] = [
      [text, "current", "a\nmine\nz"],
      [text, "incoming", "a\ntheirs\nz"],
      [text, "both", "a\nmine\ntheirs\nz"],
      [text, "base", "a\nold\nz"],
      ["a\n<<<<<<<\nmine\n=======\n>>>>>>>", "incoming", "a"],
      ["a\n<<<<<<<\nmine\n=======\n>>>>>>>", "current", "a\nmine"],
      ["<<<<<<<\n=======\nx\n>>>>>>>\nrest", "current", "rest"],
    ];
    for (const [input, choice, output] of cases) expect(apply(input, choice), `${choice}: ${JSON.stringify(input)}`).toBe(output);
  });

  it("accept every block at once as if each were accepted on its own, in either line ending", () => {
    const two = ["top", "<<<<<<< HEAD", "a", "=======", "b", ">>>>>>> x", "mid", "<<<<<<< HEAD", "c", "||||||| base", "o", "=======", "d", ">>>>>>> x", "end"];
    const cases: [string[], ConflictChoice, string[], number][] = [
      [two, "current", ["top", "a", "mid", "c", "end"], 2],
      [two, "incoming", ["top", "b", "mid", "d", "end"], 2],
      [two, "both", ["top", "a", "b", "mid", "c", "d", "end"], 2],
      // Back to back, the last one ending the text with nothing chosen: no empty last line is left.
      [["<<<<<<<", "mine", "=======", "theirs", ">>>>>>>", "<<<<<<<", "m2", "=======", ">>>>>>>"], "incoming", ["theirs"], 2],
      [["plain", "text"], "current", ["plain", "text"], 0],
    ];
    for (const eol of ["\n", "\r\n"])
      for (const [lines, choice, expected, count] of cases) {
        const result = acceptAllText(lines.join(eol), choice, eol);
        expect(result, `${choice} ${JSON.stringify(eol)}: ${lines.join("|")}`).toEqual({ text: expected.join(eol), count });
      }
  });

  it("find the one changed span, so all blocks go in one edit that leaves the rest alone", () => {
    const cases: [string, string, { start: number; end: number; text: string }][] = [
      ["abcXYZdef", "abcdef", { start: 3, end: 6, text: "" }],
      ["abc", "abXc", { start: 2, end: 2, text: "X" }],
      ["aaaa", "aa", { start: 2, end: 4, text: "" }],
      ["same", "same", { start: 4, end: 4, text: "" }],
      ["", "new", { start: 0, end: 0, text: "new" }],
    ];
    for (const [before, after, span] of cases) {
      const found = changedSpan(before, after);
      expect(found, `${before} -> ${after}`).toEqual(span);
      expect(before.slice(0, found.start) + found.text + before.slice(found.end)).toBe(after);
    }
  });

  it("move to the next block after the cursor line or the previous one before it, wrapping round", () => {
    const blocks = parseConflictBlocks(["x", "x", "<<<<<<<", "a", "=======", "b", ">>>>>>>", "x", "x", "<<<<<<<", "c", "=======", "d", ">>>>>>>", "x"]);
    const cases: [number, 1 | -1, number][] = [
      [1, 1, 3],
      [3, 1, 10],
      [12, 1, 3],
      [15, -1, 10],
      [12, -1, 3],
      [5, -1, 10],
    ];
    for (const [line, direction, start] of cases) expect(adjacentBlock(blocks, line, direction)?.start, `${line} ${direction}`).toBe(start);
    expect(adjacentBlock([], 1, 1)).toBeNull();
  });
});
