import { describe, expect, it } from "vitest";
import { placeOf } from "../../src/tasks/editorPlace";

// A stand-in for the Monaco editor: a cursor line and a selection over a text of lines.
function editor(lines: string[] | null, cursorLine: number, selection: [number, number, number, number] | null) {
  const range = selection && { startLineNumber: selection[0], startColumn: selection[1], endLineNumber: selection[2], endColumn: selection[3] };
  return {
    getModel: () =>
      lines && {
        getValueInRange: (r: NonNullable<typeof range>) => {
          const picked = lines.slice(r.startLineNumber - 1, r.endLineNumber);
          picked[picked.length - 1] = picked[picked.length - 1].slice(0, r.endColumn - 1);
          picked[0] = picked[0].slice(r.startColumn - 1);
          return picked.join("\n");
        },
      },
    getPosition: () => ({ lineNumber: cursorLine, column: 1 }),
    getSelection: () => range && { ...range, isEmpty: () => range.startLineNumber === range.endLineNumber && range.startColumn === range.endColumn },
  } as unknown as Parameters<typeof placeOf>[0];
}

describe("the active editor's place", () => {
  it.each([
    ["no editor", null, { line: null, selectedText: null }],
    ["an editor without a document", editor(null, 3, null), { line: null, selectedText: null }],
    ["a cursor without a selection", editor(["a", "b", "c"], 3, [3, 2, 3, 2]), { line: 3, selectedText: null }],
    ["a selection within a line", editor(["let total = 1;"], 1, [1, 5, 1, 10]), { line: 1, selectedText: "total" }],
    ["a selection over lines", editor(["one", "two", "three"], 2, [1, 2, 2, 3]), { line: 2, selectedText: "ne\ntw" }],
  ])("%s", (_name, source, expected) => {
    expect(placeOf(source)).toEqual(expected);
  });
});
