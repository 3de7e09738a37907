import type * as Monaco from "monaco-editor";
import { attachToEditors } from "../documents/editorRegistry";
import { prompt } from "../ui/dialogs";
import { openContextMenu, type MenuItem } from "../ui/contextMenu";
import { addBreakpoint, moveWithEdits, removeBreakpoint, toggleBreakpoint, updateBreakpoint } from "./breakpointStore";
import type { LineEdit, SourceBreakpoint } from "./breakpoints";
import { debugStore } from "./debugStore";
import { glyphLook } from "./glyphLook";

// Breakpoints in the glyph margin of every code editor: a click toggles one, hovering shows where
// one would go, the margin's menu edits them, and edits above them carry them along.

export const WRITE_BACK_MS = 200;
const GLYPH_MARGIN = 2; // monaco.editor.MouseTargetType.GUTTER_GLYPH_MARGIN
const WHOLE_LINE = 1; // monaco.editor.TrackedRangeStickiness.NeverGrowsWhenTypingAtEdges

async function askText(title: string, message: string, value: string): Promise<string | null> {
  return prompt(title, { value, message });
}

function marginMenu(path: string, line: number, bp: SourceBreakpoint | undefined): MenuItem[] {
  if (bp) {
    return [
      { label: "Remove Breakpoint", run: () => removeBreakpoint(bp.id) },
      { label: "Edit Condition…", run: () => void askText(`Breakpoint condition on line ${line}`, "Break when the expression is true (in the debugged program's language).", bp.condition ?? "").then((t) => t !== null && updateBreakpoint(bp.id, { condition: t })) },
      { label: "Edit Log Message…", run: () => void askText(`Log message on line ${line}`, "Logged instead of breaking; {expression} is evaluated.", bp.logMessage ?? "").then((t) => t !== null && updateBreakpoint(bp.id, { logMessage: t })) },
      bp.enabled ? { label: "Disable Breakpoint", run: () => updateBreakpoint(bp.id, { enabled: false }) } : { label: "Enable Breakpoint", run: () => updateBreakpoint(bp.id, { enabled: true }) },
    ];
  }
  return [
    { label: "Add Breakpoint", run: () => toggleBreakpoint(path, line) },
    { label: "Add Conditional Breakpoint…", run: () => void askText(`Breakpoint condition on line ${line}`, "Break when the expression is true (in the debugged program's language).", "").then((t) => t && addBreakpoint(path, line, { condition: t })) },
    { label: "Add Logpoint…", run: () => void askText(`Log message on line ${line}`, "Logged instead of breaking; {expression} is evaluated.", "").then((t) => t && addBreakpoint(path, line, { logMessage: t })) },
  ];
}

function attachGlyphs(editor: Monaco.editor.IStandaloneCodeEditor, pathOf: () => string | null): () => void {
  const decorations = editor.createDecorationsCollection();
  const hint = editor.createDecorationsCollection();
  let pending: LineEdit[] = [];
  let timer: ReturnType<typeof setTimeout> | null = null;

  const draw = () => {
    const path = pathOf();
    const st = debugStore.get();
    const session = st.sessions.find((s) => s.id === st.activeId);
    const status = st.activeId ? st.status[st.activeId] : undefined;
    const list: Monaco.editor.IModelDeltaDecoration[] = [];
    if (path) {
      for (const bp of st.breakpoints.source) {
        if (bp.path !== path) continue;
        const look = glyphLook(bp, st.allDisabled, status?.[bp.id], !!session);
        list.push({ range: { startLineNumber: bp.line, startColumn: 1, endLineNumber: bp.line, endColumn: 1 }, options: { glyphMarginClassName: look.className, glyphMarginHoverMessage: { value: look.hover }, stickiness: WHOLE_LINE } });
      }
      const thread = session?.threads.find((t) => t.id === session.threadId);
      const frames = thread?.frames ?? [];
      const frame = frames.find((f) => f.id === session?.frameId);
      if (session?.state === "stopped" && frame?.path === path && frame.line > 0) {
        list.push({ range: { startLineNumber: frame.line, startColumn: 1, endLineNumber: frame.line, endColumn: 1 }, options: { isWholeLine: true, className: frame === frames[0] ? "zv-debug-line-top" : "zv-debug-line-other" } });
      }
    }
    decorations.set(list);
  };

  const at = (line: number) => {
    const path = pathOf();
    return path ? debugStore.get().breakpoints.source.find((b) => b.path === path && b.line === line) : undefined;
  };

  const subs = [
    editor.onMouseDown((e) => {
      const path = pathOf();
      if (e.target.type !== GLYPH_MARGIN || !e.target.position || !path || e.event.rightButton) return;
      toggleBreakpoint(path, e.target.position.lineNumber);
    }),
    editor.onMouseMove((e) => {
      const line = e.target.type === GLYPH_MARGIN ? e.target.position?.lineNumber : undefined;
      hint.set(line && !at(line) ? [{ range: { startLineNumber: line, startColumn: 1, endLineNumber: line, endColumn: 1 }, options: { glyphMarginClassName: "zv-bp-hint" } }] : []);
    }),
    editor.onMouseLeave(() => hint.clear()),
    editor.onContextMenu((e) => {
      const path = pathOf();
      if (e.target.type !== GLYPH_MARGIN || !e.target.position || !path) return;
      const line = e.target.position.lineNumber;
      openContextMenu(e.event.browserEvent, marginMenu(path, line, at(line)));
    }),
    editor.onDidChangeModelContent((e) => {
      const path = pathOf();
      if (!path || e.isFlush) return;
      pending.push(...e.changes.map((c) => ({ startLine: c.range.startLineNumber, startColumn: c.range.startColumn, endLine: c.range.endLineNumber, endColumn: c.range.endColumn, text: c.text })));
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        const edits = pending;
        pending = [];
        moveWithEdits(path, edits);
      }, WRITE_BACK_MS);
    }),
    editor.onDidChangeModel(() => {
      pending = [];
      draw();
    }),
  ];
  const off = debugStore.subscribe(draw);
  draw();
  return () => {
    off();
    if (timer !== null) clearTimeout(timer);
    subs.forEach((s) => s.dispose());
    decorations.clear();
    hint.clear();
  };
}

export function startBreakpointGlyphs(): () => void {
  return attachToEditors(attachGlyphs);
}
