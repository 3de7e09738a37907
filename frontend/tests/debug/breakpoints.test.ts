// @vitest-environment node
import { describe, expect, it } from "vitest";
import { breakpointId, lineAfterEdit, movedByEdits, savedFrom, toggleAt, type LineEdit, type SourceBreakpoint } from "../../src/debug/breakpoints";

const edit = (startLine: number, startColumn: number, endLine: number, endColumn: number, text: string): LineEdit => ({ startLine, startColumn, endLine, endColumn, text });

describe("breakpoints", () => {
  it("makes ids of the time and five base-36 characters", () => {
    let n = 0;
    expect(breakpointId(36 ** 3, () => [0, 0.5, 0.99, 0.1, 0.3][n++])).toBe("bp-1000-0iz3a");
  });

  it("toggles a breakpoint on a line of a file", () => {
    let n = 0;
    const id = () => `b${++n}`;
    let list: SourceBreakpoint[] = toggleAt([], "/p/a.py", 3, id);
    list = toggleAt(list, "/p/b.py", 3, id);
    expect(list.map((b) => `${b.path}:${b.line}`)).toEqual(["/p/a.py:3", "/p/b.py:3"]);
    list = toggleAt(list, "/p/a.py", 3, id);
    expect(list).toEqual([{ id: "b2", path: "/p/b.py", line: 3, enabled: true }]);
  });

  it.each([
    ["a line typed above", edit(2, 5, 2, 5, "\n"), 11],
    ["a line break at the very start of its line", edit(10, 1, 10, 1, "\n"), 11],
    ["two lines pasted above", edit(1, 1, 1, 1, "a\nb\n"), 12],
    ["a line deleted above", edit(4, 1, 5, 1, ""), 9],
    ["the line before it joined to the one above", edit(8, 9, 9, 1, ""), 9],
    ["text typed inside its line", edit(10, 3, 10, 3, "x\ny"), 10],
    ["a line break typed inside its line", edit(10, 4, 10, 4, "\n"), 10],
    ["a change below it", edit(12, 1, 14, 1, ""), 10],
    ["its line swallowed by a deletion", edit(8, 1, 11, 1, ""), 8],
    ["a deletion ending inside its line", edit(7, 2, 10, 4, "q"), 7],
  ])("%s", (_name, e, line) => {
    expect(lineAfterEdit(10, e)).toBe(line);
  });

  it("moves only the edited file's breakpoints, through a batch of edits", () => {
    const list: SourceBreakpoint[] = [
      { id: "a", path: "/p/a.py", line: 5, enabled: true },
      { id: "b", path: "/p/b.py", line: 5, enabled: true },
    ];
    expect(movedByEdits(list, "/p/a.py", [edit(1, 1, 1, 1, "\n"), edit(1, 1, 1, 1, "\n")])?.map((b) => b.line)).toEqual([7, 5]);
    expect(movedByEdits(list, "/p/a.py", [edit(9, 1, 9, 1, "\n")])).toBeNull();
  });

  it("reads a saved value back without trusting it", () => {
    expect(savedFrom("nonsense")).toEqual({ source: [], functions: [], exceptions: {}, watch: [], selected: null });
    expect(
      savedFrom({
        source: [{ id: "a", path: "/p/a.py", line: 2, column: 1, condition: "x > 1", enabled: false }, { id: "b", path: "/p/a.py", line: 0 }, { path: "/x", line: 1 }],
        functions: [{ id: "f", name: "main" }, { id: "g", name: "" }],
        exceptions: { python: { raised: true, uncaught: "yes" }, node: 3 },
        watch: ["x", 4],
        selected: "App",
      }),
    ).toEqual({
      source: [{ id: "a", path: "/p/a.py", line: 2, condition: "x > 1", enabled: false }],
      functions: [{ id: "f", name: "main", enabled: true }],
      exceptions: { python: { raised: true } },
      watch: ["x"],
      selected: "App",
    });
  });
});
