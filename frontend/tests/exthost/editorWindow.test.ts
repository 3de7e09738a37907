import { describe, expect, it } from "vitest";
import { bridgeEditorWindow } from "../../src/exthost/editorWindow";
import { endpointPair } from "./pair";

// Acting on code editors for extensions, through a fake editor that records what it was asked.

function fakeEditor(version = 4) {
  const calls: unknown[][] = [];
  const model = {
    getVersionId: () => version,
    pushEOL: (eol: number) => calls.push(["eol", eol]),
    updateOptions: (o: unknown) => calls.push(["options", o]),
  };
  const editor = {
    getModel: () => model,
    pushUndoStop: () => calls.push(["undoStop"]),
    executeEdits: (_source: string, edits: unknown) => (calls.push(["edits", edits]), true),
    setSelections: (s: unknown) => calls.push(["selections", s]),
    revealRange: () => calls.push(["reveal default"]),
    revealRangeInCenter: () => calls.push(["reveal center"]),
    revealRangeInCenterIfOutsideViewport: () => calls.push(["reveal if outside"]),
    revealRangeAtTop: () => calls.push(["reveal top"]),
    getContribution: () => ({ insert: (t: string) => calls.push(["snippet", t]) }),
  };
  return { editor, calls };
}

function setup(version?: number) {
  const { workbench, host } = endpointPair();
  const { editor, calls } = fakeEditor(version);
  const shown: unknown[] = [];
  bridgeEditorWindow(workbench, {
    show: async (path, options) => (shown.push([path, options]), path === "/w/a.c" ? "ed-1" : null),
    editor: (id) => (id === "ed-1" ? (editor as never) : null),
  });
  return { host, calls, shown };
}

const range = { startLineNumber: 1, startColumn: 1, endLineNumber: 1, endColumn: 3 };

describe("bridgeEditorWindow", () => {
  it("shows a file document and answers its editor's id; refuses other schemes", async () => {
    const { host, shown } = setup();
    expect(await host.call("window.showTextDocument", "file:///w/a.c", { preview: true, selection: range })).toBe("ed-1");
    expect(await host.call("window.showTextDocument", "file:///w/gone.c", {})).toBeNull();
    await expect(host.call("window.showTextDocument", "untitled:1", {})).rejects.toThrow("Only file documents can be shown: untitled:1");
    expect(shown).toEqual([["/w/a.c", { preview: true, preserveFocus: false, selection: range }], ["/w/gone.c", { preview: false, preserveFocus: false, selection: undefined }]]);
  });

  it("edits with undo stops and the end of line, and refuses edits made against another version", async () => {
    const { host, calls } = setup(4);
    expect(await host.call("window.editors.edit", "ed-1", 4, [{ range, text: "x" }], { undoStopBefore: true, undoStopAfter: false, eol: 2 })).toBe(true);
    expect(calls).toEqual([["undoStop"], ["edits", [{ range, text: "x" }]], ["eol", 1]]);
    expect(await host.call("window.editors.edit", "ed-1", 3, [{ range, text: "y" }], {})).toBe(false);
    expect(calls).toHaveLength(3);
    await expect(host.call("window.editors.edit", "ed-9", 4, [], {})).rejects.toThrow("The editor ed-9 is closed.");
  });

  it.each<[number, string]>([[0, "reveal default"], [1, "reveal center"], [2, "reveal if outside"], [3, "reveal top"], [9, "reveal default"]])("reveals with kind %d as %s", async (kind, call) => {
    const { host, calls } = setup();
    await host.call("window.editors.reveal", "ed-1", range, kind);
    expect(calls).toEqual([[call]]);
  });

  it("sets selections, only the options it knows, and inserts a snippet at the given ranges", async () => {
    const { host, calls } = setup();
    await host.call("window.editors.setSelections", "ed-1", [{ selectionStartLineNumber: 1, selectionStartColumn: 1, positionLineNumber: 1, positionColumn: 2 }]);
    await host.call("window.editors.setOptions", "ed-1", { tabSize: 8, insertSpaces: false, indentSize: 0, cursorStyle: 2 });
    expect(await host.call("window.editors.insertSnippet", "ed-1", "for ($1)", [range], {})).toBe(true);
    expect(calls).toEqual([
      ["selections", [{ selectionStartLineNumber: 1, selectionStartColumn: 1, positionLineNumber: 1, positionColumn: 2 }]],
      ["options", { tabSize: 8, insertSpaces: false }],
      ["selections", [{ selectionStartLineNumber: 1, selectionStartColumn: 1, positionLineNumber: 1, positionColumn: 3 }]],
      ["snippet", "for ($1)"],
    ]);
  });
});
