import type * as Monaco from "monaco-editor";
import { modelUri } from "./documentsMirror";
import type { Endpoint } from "./endpoint";

// The code editors showing files, mirrored in the host: which exist and which has focus
// ("editors.update"), and each one's selections, visible ranges and options.

type CodeEditor = Monaco.editor.ICodeEditor;

export interface EditorSource {
  getEditors(): readonly CodeEditor[];
  onDidCreateEditor(listener: (editor: CodeEditor) => void): Monaco.IDisposable;
}

function wireOptions(editor: CodeEditor): Record<string, unknown> {
  const model = editor.getModel();
  const options = model?.getOptions();
  return { tabSize: options?.tabSize, indentSize: options?.indentSize, insertSpaces: options?.insertSpaces };
}

function wireSelections(editor: CodeEditor): unknown[] {
  return (editor.getSelections() ?? []).map((s) => ({
    selectionStartLineNumber: s.selectionStartLineNumber,
    selectionStartColumn: s.selectionStartColumn,
    positionLineNumber: s.positionLineNumber,
    positionColumn: s.positionColumn,
  }));
}

export function mirrorEditors(rpc: Endpoint, source: EditorSource): () => void {
  const watched = new Map<CodeEditor, Monaco.IDisposable[]>();
  let active: string | null = null;
  let scheduled = false;

  const shown = () => [...watched.keys()].filter((e) => e.getModel() && modelUri(e.getModel()!) !== null);
  const sendUpdate = () => {
    if (scheduled) return;
    scheduled = true;
    queueMicrotask(() => {
      scheduled = false;
      const editors = shown().map((e, index) => ({
        id: e.getId(),
        uri: modelUri(e.getModel()!),
        selections: wireSelections(e),
        visibleRanges: e.getVisibleRanges(),
        options: wireOptions(e),
        viewColumn: index + 1,
      }));
      if (active !== null && !editors.some((e) => e.id === active)) active = null;
      rpc.notify("editors.update", { editors, active });
    });
  };
  const mirrored = (editor: CodeEditor) => editor.getModel() !== null && modelUri(editor.getModel()!) !== null;

  const watch = (editor: CodeEditor) => {
    if (watched.has(editor)) return;
    watched.set(editor, [
      editor.onDidChangeModel(sendUpdate),
      editor.onDidFocusEditorText(() => {
        active = editor.getId();
        sendUpdate();
      }),
      editor.onDidChangeCursorSelection((e) => {
        if (mirrored(editor)) rpc.notify("editors.selection", editor.getId(), wireSelections(editor), e.source === "keyboard" ? 1 : e.source === "mouse" ? 2 : 3);
      }),
      editor.onDidScrollChange(() => {
        if (mirrored(editor)) rpc.notify("editors.visibleRanges", editor.getId(), editor.getVisibleRanges());
      }),
      editor.onDidChangeModelOptions(() => {
        if (mirrored(editor)) rpc.notify("editors.options", editor.getId(), wireOptions(editor));
      }),
      editor.onDidDispose(() => {
        watched.get(editor)?.forEach((d) => d.dispose());
        watched.delete(editor);
        sendUpdate();
      }),
    ]);
    sendUpdate();
  };

  const created = source.onDidCreateEditor(watch);
  for (const editor of source.getEditors()) watch(editor);
  return () => {
    created.dispose();
    for (const listeners of watched.values()) listeners.forEach((d) => d.dispose());
    watched.clear();
  };
}
