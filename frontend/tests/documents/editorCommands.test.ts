import { describe, expect, it } from "vitest";
import { parseLinePlace } from "../../src/documents/gotoLine";
import { acceptAllText, adjacentBlock, parseConflictBlocks } from "../../src/documents/conflictBlocks";

const block = (ours: string, theirs: string) => `<<<<<<< HEAD\n${ours}\n=======\n${theirs}\n>>>>>>> topic`;

describe("go to line", () => {
  it.each([
    ["12", 30, { line: 12, column: 1 }],
    ["12:5", 10, { line: 10, column: 5 }],
    [" 7 : 3 ", 10, { line: 7, column: 3 }],
    ["0", 10, { line: 1, column: 1 }],
    ["4:0", 10, { line: 4, column: 1 }],
    ["", 10, null],
    ["abc", 10, null],
    ["3:", 10, null],
    ["-2", 10, null],
    ["1:2:3", 10, null],
  ])("reads %j in a file of %i lines", (text, count, expected) => {
    expect(parseLinePlace(text, count)).toEqual(expected);
  });
});

describe("merge conflict commands", () => {
  it.each([
    ["current", "top\na\nmid\nc\nend"],
    ["incoming", "top\nb\nmid\nd\nend"],
    ["both", "top\na\nb\nmid\nc\nd\nend"],
  ] as const)("accepting all %s replaces every block", (choice, expected) => {
    expect(acceptAllText(`top\n${block("a", "b")}\nmid\n${block("c", "d")}\nend`, choice, "\n")).toEqual({ text: expected, count: 2 });
  });

  it("resolves blocks that touch each other at the end of the file, and keeps CRLF", () => {
    const empty = "<<<<<<< HEAD\n=======\n>>>>>>> topic";
    expect(acceptAllText(`keep\n${block("a", "b")}\n${empty}`, "current", "\n")).toEqual({ text: "keep\na", count: 2 });
    const crlf = `x\r\n${block("a", "b").replaceAll("\n", "\r\n")}\r\ny`;
    expect(acceptAllText(crlf, "incoming", "\r\n").text).toBe("x\r\nb\r\ny");
  });

  it("does nothing to a file without blocks", () => {
    const text = "a\n<<<<<<<< not a marker\nb";
    expect(acceptAllText(text, "both", "\n")).toEqual({ text, count: 0 });
  });

  it("moves to the next block after the cursor or the last one before it, wrapping round", () => {
    const blocks = parseConflictBlocks(`a\n${block("1", "2")}\nb\n${block("3", "4")}\nc`.split("\n"));
    const starts = blocks.map((b) => b.start);
    expect(starts).toEqual([2, 8]);
    expect(adjacentBlock(blocks, 1, 1)?.start).toBe(2);
    expect(adjacentBlock(blocks, 2, 1)?.start).toBe(8);
    expect(adjacentBlock(blocks, 9, 1)?.start).toBe(2);
    expect(adjacentBlock(blocks, 14, -1)?.start).toBe(8);
    expect(adjacentBlock(blocks, 9, -1)?.start).toBe(2);
    expect(adjacentBlock(blocks, 3, -1)?.start).toBe(8);
    expect(adjacentBlock([], 3, 1)).toBeNull();
  });
});
