// @vitest-environment node
import { afterEach, describe, expect, it } from "vitest";
import { mirrorEditors, type EditorSource } from "../../src/exthost/editorsMirror";
import { endpointPair, flush } from "./pair";

// The code editors as the host sees them, through fake editors.

function fakeEditor(id: string, path: string | null, scheme = "file") {
  const handlers: Record<string, ((e?: unknown) => void)[]> = {};
  const on = (name: string) => (listener: (e?: unknown) => void) => {
    (handlers[name] ??= []).push(listener);
    return { dispose: () => (handlers[name] = handlers[name].filter((l) => l !== listener)) };
  };
  const model = path === null ? null : { uri: { scheme, path }, getOptions: () => ({ tabSize: 2, indentSize: 2, insertSpaces: true }) };
  return {
    getId: () => id,
    getModel: () => model,
    getSelections: () => [{ selectionStartLineNumber: 1, selectionStartColumn: 1, positionLineNumber: 1, positionColumn: 4 }],
    getVisibleRanges: () => [{ startLineNumber: 1, startColumn: 1, endLineNumber: 30, endColumn: 1 }],
    onDidChangeModel: on("model"), onDidFocusEditorText: on("focus"), onDidChangeCursorSelection: on("selection"),
    onDidScrollChange: on("scroll"), onDidChangeModelOptions: on("options"), onDidDispose: on("dispose"),
    fire: (name: string, e?: unknown) => handlers[name]?.forEach((l) => l(e)),
  };
}

let stop: (() => void) | null = null;
afterEach(() => stop?.());

describe("mirrorEditors", () => {
  it("lists file editors with the focused one, sends selections, scrolling and options, and forgets a disposed editor", async () => {
    const { workbench, host } = endpointPair();
    const seen: unknown[][] = [];
    for (const m of ["editors.update", "editors.selection", "editors.visibleRanges", "editors.options"]) host.on(m, (...a: unknown[]) => void seen.push([m, ...a.slice(0, -1)]));
    const a = fakeEditor("e1", "/w/a.c");
    const diff = fakeEditor("e2", "inmemory://1", "inmemory");
    let create: (e: unknown) => void = () => {};
    const source = { getEditors: () => [a, diff], onDidCreateEditor: (l: (e: unknown) => void) => ((create = l), { dispose() {} }) } as unknown as EditorSource;
    stop = mirrorEditors(workbench, source);
    const b = fakeEditor("e3", "/w/b c.h");
    create(b);
    b.fire("focus");
    await flush();
    const updates = seen.filter(([m]) => m === "editors.update");
    expect(updates).toHaveLength(1);
    const update = updates[0][1] as { editors: { id: string; uri: string; viewColumn: number; options: unknown }[]; active: string };
    expect(update.active).toBe("e3");
    expect(update.editors.map((e) => [e.id, e.uri, e.viewColumn])).toEqual([["e1", "file:///w/a.c", 1], ["e3", "file:///w/b%20c.h", 2]]);
    expect(update.editors[0].options).toEqual({ tabSize: 2, indentSize: 2, insertSpaces: true });
    seen.length = 0;
    a.fire("selection", { source: "keyboard" });
    diff.fire("selection", { source: "mouse" });
    a.fire("scroll");
    a.fire("options");
    b.fire("dispose");
    await flush();
    expect(seen.map((s) => s.slice(0, 2))).toEqual([["editors.selection", "e1"], ["editors.visibleRanges", "e1"], ["editors.options", "e1"], ["editors.update", { editors: [expect.objectContaining({ id: "e1" })], active: null }]]);
    expect(seen[0][3]).toBe(1);
  });
});
