import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The glue around the breakpoint model: edits in an editor move its file's breakpoints 200 ms
// after the last change, and the folder's breakpoints are saved 300 ms after the last change.

const prefs = vi.hoisted(() => ({ saved: new Map<string, unknown>(), sets: [] as string[] }));
vi.mock("../../src/settings/prefs", () => ({
  getPref: async (key: string) => prefs.saved.get(key) ?? null,
  setPref: async (key: string, value: unknown) => (prefs.sets.push(key), prefs.saved.set(key, value), null),
}));

import { attachToEditors, registerEditor } from "../../src/documents/editorRegistry";
import { startBreakpointGlyphs } from "../../src/debug/breakpointGlyphs";
import { startBreakpointStore, toggleBreakpoint } from "../../src/debug/breakpointStore";
import { debugStore, INITIAL_DEBUG_STATE } from "../../src/debug/debugStore";
import { workspaceStore } from "../../src/workspace/workspaceStore";

type Listener = (e: unknown) => void;

/** Just enough of a Monaco editor for the glyph controller: its events and decoration sets. */
function fakeEditor() {
  const on: Record<string, Listener[]> = {};
  const event = (name: string) => (l: Listener) => ((on[name] ??= []).push(l), { dispose: () => undefined });
  const drawn: unknown[][] = [];
  const editor = {
    createDecorationsCollection: () => ({ set: (list: unknown[]) => drawn.push(list), clear: () => undefined }),
    onMouseDown: event("mouseDown"), onMouseMove: event("mouseMove"), onMouseLeave: event("mouseLeave"), onContextMenu: event("contextMenu"),
    onDidChangeModelContent: event("content"), onDidChangeModel: event("model"),
  };
  const fire = (name: string, e: unknown) => on[name]?.forEach((l) => l(e));
  return { editor: editor as unknown as Parameters<typeof registerEditor>[1], fire, drawn };
}

const typeLineAt = (line: number) => ({ isFlush: false, changes: [{ range: { startLineNumber: line, startColumn: 1, endLineNumber: line, endColumn: 1 }, text: "x = 1\n" }] });
const lines = () => debugStore.get().breakpoints.source.map((b) => b.line);

describe("breakpoint upkeep", () => {
  const stops: (() => void)[] = [];
  beforeEach(() => {
    vi.useFakeTimers();
    debugStore.set(INITIAL_DEBUG_STATE);
    prefs.saved.clear();
    prefs.sets.length = 0;
  });
  afterEach(() => {
    stops.splice(0).forEach((s) => s());
    vi.useRealTimers();
  });

  it("moves a breakpoint down when a line is typed above it, 200 ms after the last change", async () => {
    stops.push(startBreakpointGlyphs());
    const { editor, fire } = fakeEditor();
    stops.push(registerEditor("editor-1", editor, () => "/p/a.py"));
    toggleBreakpoint("/p/a.py", 5);
    toggleBreakpoint("/p/b.py", 5);
    fire("content", typeLineAt(2));
    await vi.advanceTimersByTimeAsync(150);
    fire("content", typeLineAt(1));
    await vi.advanceTimersByTimeAsync(199);
    expect(lines()).toEqual([5, 5]);
    await vi.advanceTimersByTimeAsync(1);
    expect(lines()).toEqual([7, 5]);
  });

  it("toggles a breakpoint with a click in the glyph margin and draws it there", () => {
    stops.push(startBreakpointGlyphs());
    const { editor, fire, drawn } = fakeEditor();
    stops.push(registerEditor("editor-2", editor, () => "/p/a.py"));
    fire("mouseDown", { target: { type: 2, position: { lineNumber: 4 } }, event: { rightButton: false } });
    fire("mouseDown", { target: { type: 6, position: { lineNumber: 9 } }, event: { rightButton: false } });
    expect(debugStore.get().breakpoints.source.map((b) => `${b.path}:${b.line}`)).toEqual(["/p/a.py:4"]);
    expect(drawn.at(-1)).toEqual([expect.objectContaining({ range: expect.objectContaining({ startLineNumber: 4 }), options: expect.objectContaining({ glyphMarginClassName: "zv-bp-glyph" }) })]);
    fire("mouseDown", { target: { type: 2, position: { lineNumber: 4 } }, event: { rightButton: false } });
    expect(debugStore.get().breakpoints.source).toEqual([]);
  });

  it("an editor attached before or after the upkeep starts gets it, and loses it once closed", () => {
    const { editor, fire } = fakeEditor();
    const close = registerEditor("editor-3", editor, () => "/p/c.py");
    const seen: string[] = [];
    const stop = attachToEditors((_e, path) => (seen.push(`on ${path()}`), () => seen.push("off")));
    close();
    stop();
    fire("mouseDown", {});
    expect(seen).toEqual(["on /p/c.py", "off"]);
  });

  it("loads the folder's breakpoints and saves them 300 ms after the last change under its key", async () => {
    prefs.saved.set("debug.state:/w/proj", { source: [{ id: "x", path: "/w/proj/a.py", line: 2 }], watch: ["n"] });
    workspaceStore.set({ info: { roots: ["/w/proj/"] } as never, expanded: [] });
    stops.push(startBreakpointStore());
    await vi.advanceTimersByTimeAsync(0);
    expect(debugStore.get().breakpoints).toMatchObject({ source: [{ id: "x", line: 2, enabled: true }], watch: ["n"] });
    toggleBreakpoint("/w/proj/a.py", 8);
    await vi.advanceTimersByTimeAsync(200);
    toggleBreakpoint("/w/proj/a.py", 9);
    await vi.advanceTimersByTimeAsync(299);
    expect(prefs.sets).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(prefs.sets).toEqual(["debug.state:/w/proj"]);
    expect((prefs.saved.get("debug.state:/w/proj") as { source: { line: number }[] }).source.map((b) => b.line)).toEqual([2, 8, 9]);
    workspaceStore.set({ info: null, expanded: [] });
  });
});
