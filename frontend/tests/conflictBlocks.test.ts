import { describe, expect, it } from "vitest";
import { acceptEdit, parseConflictBlocks, type ConflictChoice } from "../src/documents/conflictBlocks";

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
});
