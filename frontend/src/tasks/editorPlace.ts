import type * as Monaco from "monaco-editor";
import { dockApi } from "../dock/dock";
import { editorOfPane } from "../documents/editorRegistry";

// The active editor's line and selection for "${lineNumber}" and "${selectedText}".

export interface EditorPlace {
  line: number | null;
  selectedText: string | null;
}

type PlaceSource = Pick<Monaco.editor.ICodeEditor, "getPosition" | "getSelection" | "getModel">;

/** The cursor's line (from 1) and the selected text; an empty selection gives null. */
export function placeOf(editor: PlaceSource | null): EditorPlace {
  const model = editor?.getModel();
  if (!editor || !model) return { line: null, selectedText: null };
  const selection = editor.getSelection();
  const text = selection && !selection.isEmpty() ? model.getValueInRange(selection) : "";
  return { line: editor.getPosition()?.lineNumber ?? null, selectedText: text === "" ? null : text };
}

/** The place in the editor of the active pane, when that pane is a code editor. */
export function activeEditorPlace(): EditorPlace {
  const panel = dockApi()?.activePanel;
  return placeOf(panel ? editorOfPane(panel.id) : null);
}
