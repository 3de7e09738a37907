// @vitest-environment node
import { describe, expect, it } from "vitest";
import { lineDiff } from "../../src/chat/lineDiff";
import { fileChanges, firstChangedLine, outputSize, patchLines, sideBySide, todoItems } from "../../src/chat/toolBody";

const row = (r: { left: { sign: string; text: string } | null; right: { sign: string; text: string } | null }) =>
  `${r.left ? r.left.sign + r.left.text : "·"} | ${r.right ? r.right.sign + r.right.text : "·"}`;

describe("tool card bodies", () => {
  it("lists todos, the one in progress by what it is doing, skipping entries without text", () => {
    const input = {
      todos: [
        { content: "Write the parser", status: "completed", activeForm: "Writing the parser" },
        { content: "Test it", status: "in_progress", activeForm: "Testing it" },
        { content: "Ship", status: "pending" },
        { content: "Odd status", status: "blocked" },
        { status: "pending" },
        "junk",
      ],
    };
    expect(todoItems(input)).toEqual([
      { text: "Write the parser", state: "completed" },
      { text: "Testing it", state: "in_progress" },
      { text: "Ship", state: "pending" },
      { text: "Odd status", state: "pending" },
    ]);
    expect(todoItems({ todos: "no" })).toEqual([]);
  });

  it("names file changes by kind, with paths relative to the workspace", () => {
    const input = {
      changes: [
        { path: "/w/app/src/a.ts", kind: "add" },
        { path: "/w/app/b.ts", kind: "update" },
        { path: "/w/app-other/c.ts", kind: "delete" },
        { path: "/tmp/x", kind: "something" },
        { kind: "add" },
      ],
    };
    expect(fileChanges(input, "/w/app/").map((c) => `${c.kind} ${c.shown}`)).toEqual(["Added src/a.ts", "Updated b.ts", "Deleted /w/app-other/c.ts", "Updated /tmp/x"]);
    expect(fileChanges(input, null)[0].shown).toBe("/w/app/src/a.ts");
  });

  it.each([
    ["", false, "0 lines"],
    ["one\n\n", false, "1 line"],
    ["a\nb\n  c  \n", false, "3 lines"],
    ["whatever", true, "Error"],
  ])("the output %j (failed %s) folds as %j", (output, failed, label) => {
    expect(outputSize(output, failed)).toBe(label);
  });

  it("numbers the agent's own patch from its hunks and skips the no-newline markers", () => {
    const structured = {
      structuredPatch: [
        { oldStart: 10, oldLines: 3, newStart: 10, newLines: 3, lines: [" keep", "-old", "+new", "\\ No newline at end of file"] },
        { oldStart: 40, oldLines: 1, newStart: 40, newLines: 2, lines: [" tail", "+added"] },
      ],
    };
    expect(patchLines(structured)!.map((l) => [l.sign, l.text, l.oldNo, l.newNo])).toEqual([
      [" ", "keep", 10, 10],
      ["-", "old", 11, null],
      ["+", "new", null, 11],
      [" ", "tail", 40, 40],
      ["+", "added", null, 41],
    ]);
    expect(firstChangedLine(patchLines(structured)!)).toBe(11);
    expect(patchLines({ structuredPatch: [] })).toBeNull();
    expect(patchLines(undefined)).toBeNull();
  });

  it("pairs removed and added runs side by side and leaves the shorter side blank", () => {
    const lines = lineDiff("a\nb\nc\nd\ne", "a\nB\nc\nD1\nD2\nD3\ne\nf");
    expect(sideBySide(lines).map(row)).toEqual([
      " a |  a",
      "-b | +B",
      " c |  c",
      "-d | +D1",
      "· | +D2",
      "· | +D3",
      " e |  e",
      "· | +f",
    ]);
    const removedOnly = lineDiff("a\nb\nc", "a");
    expect(sideBySide(removedOnly).map(row)).toEqual([" a |  a", "-b | ·", "-c | ·"]);
  });
});
