import { describe, expect, it } from "vitest";
import { parseLinePlace } from "../src/commands/gotoLine";
import { acceptAllConflicts, conflictToVisit, type ConflictModel } from "../src/commands/mergeConflicts";
import { parseConflictBlocks } from "../src/documents/conflictBlocks";

// A text model over an array of lines, enough for the conflict edits: ranges are 1-based lines and
// columns, edits replace the range by the text, and undo stops are counted.
function lineModel(text: string, eol = "\n") {
  let lines = text.split(eol);
  let stops = 0;
  let edits = 0;
  const model: ConflictModel = {
    getLinesContent: () => [...lines],
    getLineCount: () => lines.length,
    getLineLength: (line: number) => lines[line - 1].length,
    getEOL: () => eol,
    pushStackElement: () => void (stops += 1),
    pushEditOperations: ((_before: unknown, ops: { range: { startLineNumber: number; startColumn: number; endLineNumber: number; endColumn: number }; text: string }[]) => {
      for (const { range, text: inserted } of ops) {
        const whole = lines.join(eol);
        const offset = (line: number, column: number) => lines.slice(0, line - 1).reduce((n, l) => n + l.length + eol.length, 0) + column - 1;
        const start = offset(range.startLineNumber, range.startColumn);
        const end = Math.min(whole.length, offset(range.endLineNumber, range.endColumn));
        lines = (whole.slice(0, start) + inserted + whole.slice(end)).split(eol);
        edits += 1;
      }
      return null;
    }) as unknown as ConflictModel["pushEditOperations"],
  };
  return { model, text: () => lines.join(eol), stops: () => stops, edits: () => edits };
}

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
  ] as const)("accepting all %s replaces every block in one undoable edit", (choice, expected) => {
    const m = lineModel(`top\n${block("a", "b")}\nmid\n${block("c", "d")}\nend`);
    expect(acceptAllConflicts(m.model, choice)).toBe(2);
    expect(m.text()).toBe(expected);
    expect(m.stops()).toBe(2);
  });

  it("resolves blocks that touch each other at the end of the file, and keeps CRLF", () => {
    const empty = "<<<<<<< HEAD\n=======\n>>>>>>> topic";
    const m = lineModel(`keep\n${block("a", "b")}\n${empty}`);
    expect(acceptAllConflicts(m.model, "current")).toBe(2);
    expect(m.text()).toBe("keep\na");
    const crlf = lineModel(`x\r\n${block("a", "b").replaceAll("\n", "\r\n")}\r\ny`, "\r\n");
    acceptAllConflicts(crlf.model, "incoming");
    expect(crlf.text()).toBe("x\r\nb\r\ny");
  });

  it("does nothing to a file without blocks", () => {
    const m = lineModel("a\n<<<<<<<< not a marker\nb");
    expect(acceptAllConflicts(m.model, "both")).toBe(0);
    expect(m.edits()).toBe(0);
  });

  it("moves to the next block after the cursor or the last one before it, wrapping round", () => {
    const blocks = parseConflictBlocks(`a\n${block("1", "2")}\nb\n${block("3", "4")}\nc`.split("\n"));
    const starts = blocks.map((b) => b.start);
    expect(starts).toEqual([2, 8]);
    expect(conflictToVisit(blocks, 1, "next")?.start).toBe(2);
    expect(conflictToVisit(blocks, 2, "next")?.start).toBe(8);
    expect(conflictToVisit(blocks, 9, "next")?.start).toBe(2);
    expect(conflictToVisit(blocks, 14, "previous")?.start).toBe(8);
    expect(conflictToVisit(blocks, 9, "previous")?.start).toBe(2);
    expect(conflictToVisit(blocks, 3, "previous")?.start).toBe(8);
    expect(conflictToVisit([], 3, "next")).toBeNull();
  });
});
