import type * as Monaco from "monaco-editor";
import { dockApi } from "../dock/dock";
import { activeDocumentPath } from "./paneDocs";
import { applyReveal, editorOfPane, focusedEditor } from "./editorRegistry";
import { prompt } from "../ui/dialogs";

// "Go to Line…": a prompt for "line" or "line:column" in the file of the active pane.

const PLACE = /^\s*(\d+)\s*(?::\s*(\d+)\s*)?$/;

/** The place the text names in a file of `lineCount` lines, clamped to it; null when it names none. */
export function parseLinePlace(text: string, lineCount: number): { line: number; column: number } | null {
  const m = PLACE.exec(text);
  if (!m) return null;
  const line = Math.min(Math.max(1, lineCount), Math.max(1, Number(m[1])));
  const column = m[2] === undefined ? 1 : Math.max(1, Number(m[2]));
  return { line, column };
}

/** The code editor of the active pane, else the one that had the focus last. */
export function activeCodeEditor(): Monaco.editor.IStandaloneCodeEditor | null {
  const pane = dockApi()?.activePanel;
  return (pane ? editorOfPane(pane.id) : null) ?? focusedEditor();
}

export const activePaneShowsFile = () => activeDocumentPath() !== null;

export async function goToLine(): Promise<void> {
  const editor = activeCodeEditor();
  const count = editor?.getModel()?.getLineCount();
  if (!editor || count === undefined) return;
  const answer = await prompt("Go to Line", {
    message: `Line 1–${count} (optionally line:column)`,
    validate: (text) => (parseLinePlace(text, count) ? null : "Enter a line number"),
  });
  const place = answer === null ? null : parseLinePlace(answer, count);
  if (!place) return;
  applyReveal(editor, place);
  editor.focus();
}
