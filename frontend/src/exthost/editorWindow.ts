import type * as Monaco from "monaco-editor";
import { uriPath } from "../base/fileUri";
import type { Endpoint } from "./endpoint";

// Showing documents and acting on code editors for extensions: edits, selections, revealing,
// options and snippets, each on the editor the host names by id.

type CodeEditor = Monaco.editor.ICodeEditor;

export interface EditorWindowUi {
  /** Shows the file in an editor; answers that editor's id once it exists, else null. */
  show(path: string, options: { preview?: boolean; preserveFocus?: boolean; selection?: Monaco.IRange }): Promise<string | null>;
  editor(id: string): CodeEditor | null;
}

const REVEAL: Record<number, (editor: CodeEditor, range: Monaco.IRange) => void> = {
  0: (e, r) => e.revealRange(r),
  1: (e, r) => e.revealRangeInCenter(r),
  2: (e, r) => e.revealRangeInCenterIfOutsideViewport(r),
  3: (e, r) => e.revealRangeAtTop(r),
};

interface SnippetController {
  insert(template: string): void;
}

export function bridgeEditorWindow(rpc: Endpoint, ui: EditorWindowUi): void {
  const editorOf = (id: unknown): CodeEditor => {
    const editor = typeof id === "string" ? ui.editor(id) : null;
    if (!editor) throw new Error(`The editor ${String(id)} is closed.`);
    return editor;
  };

  rpc.on("window.showTextDocument", async (uri: unknown, options: unknown) => {
    const path = typeof uri === "string" ? uriPath(uri) : null;
    if (path === null) throw new Error(`Only file documents can be shown: ${String(uri)}`);
    const o = (options ?? {}) as { preview?: unknown; preserveFocus?: unknown; selection?: Monaco.IRange };
    return ui.show(path, { preview: o.preview === true, preserveFocus: o.preserveFocus === true, selection: o.selection });
  });

  rpc.on("window.editors.edit", (id: unknown, version: unknown, edits: unknown, options: unknown) => {
    const editor = editorOf(id);
    const model = editor.getModel();
    // Edits made against an older text would land in the wrong places.
    if (!model || model.getVersionId() !== version || !Array.isArray(edits)) return false;
    const { undoStopBefore, undoStopAfter, eol } = (options ?? {}) as { undoStopBefore?: boolean; undoStopAfter?: boolean; eol?: number | null };
    if (undoStopBefore !== false) editor.pushUndoStop();
    const done = editor.executeEdits("extension", edits.map((e: { range: Monaco.IRange; text: string }) => ({ range: e.range, text: e.text })));
    if (eol === 1 || eol === 2) model.pushEOL(eol === 1 ? 0 : 1);
    if (undoStopAfter !== false) editor.pushUndoStop();
    return done;
  });

  rpc.on("window.editors.setSelections", (id: unknown, selections: unknown) => {
    if (Array.isArray(selections) && selections.length > 0) editorOf(id).setSelections(selections as Monaco.ISelection[]);
  });

  rpc.on("window.editors.reveal", (id: unknown, range: unknown, kind: unknown) => {
    (REVEAL[Number(kind)] ?? REVEAL[0])(editorOf(id), range as Monaco.IRange);
  });

  rpc.on("window.editors.setOptions", (id: unknown, options: unknown) => {
    const { tabSize, indentSize, insertSpaces } = (options ?? {}) as { tabSize?: unknown; indentSize?: unknown; insertSpaces?: unknown };
    const update: Monaco.editor.ITextModelUpdateOptions = {};
    if (typeof tabSize === "number" && tabSize > 0) update.tabSize = tabSize;
    if (typeof indentSize === "number" && indentSize > 0) update.indentSize = indentSize;
    if (typeof insertSpaces === "boolean") update.insertSpaces = insertSpaces;
    editorOf(id).getModel()?.updateOptions(update);
  });

  rpc.on("window.editors.insertSnippet", (id: unknown, snippet: unknown, ranges: unknown) => {
    const editor = editorOf(id);
    const controller = editor.getContribution<Monaco.editor.IEditorContribution & SnippetController>("snippetController2");
    if (!controller || typeof snippet !== "string") return false;
    if (Array.isArray(ranges) && ranges.length > 0)
      editor.setSelections(ranges.map((r: Monaco.IRange) => ({ selectionStartLineNumber: r.startLineNumber, selectionStartColumn: r.startColumn, positionLineNumber: r.endLineNumber, positionColumn: r.endColumn })));
    controller.insert(snippet);
    return true;
  });
}
