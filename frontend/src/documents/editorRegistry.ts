import type * as Monaco from "monaco-editor";
import { pathKey } from "../base/pathKeys";

// Code editors by pane id, the last focused one, and places to reveal once a pane shows a file.

export interface RevealPlace {
  line: number;
  column: number;
  length?: number;
}

interface Registered {
  editor: Monaco.editor.IStandaloneCodeEditor;
  path: () => string | null;
}

const editors = new Map<string, Registered>();
const pending = new Map<string, { path: string; place: RevealPlace }>();
let focused: string | null = null;

/** Adds behaviour to every code editor pane, present and to come; answers how to take it off. */
export type EditorAttachment = (editor: Monaco.editor.IStandaloneCodeEditor, path: () => string | null) => () => void;

const attachments = new Set<EditorAttachment>();
const detachers = new Map<Monaco.editor.IStandaloneCodeEditor, (() => void)[]>();

export function attachToEditors(attach: EditorAttachment): () => void {
  attachments.add(attach);
  for (const { editor, path } of editors.values()) detachers.get(editor)?.push(attach(editor, path));
  return () => void attachments.delete(attach);
}

export function registerEditor(paneId: string, editor: Monaco.editor.IStandaloneCodeEditor, path: () => string | null): () => void {
  editors.set(paneId, { editor, path });
  detachers.set(editor, [...attachments].map((attach) => attach(editor, path)));
  return () => {
    if (editors.get(paneId)?.editor === editor) editors.delete(paneId);
    if (focused === paneId) focused = null;
    for (const detach of detachers.get(editor) ?? []) detach();
    detachers.delete(editor);
  };
}

export function setFocusedEditor(paneId: string): void {
  focused = paneId;
}

export function focusedEditor(): Monaco.editor.IStandaloneCodeEditor | null {
  return focused ? (editors.get(focused)?.editor ?? null) : null;
}

export function editorOfPane(paneId: string): Monaco.editor.IStandaloneCodeEditor | null {
  return editors.get(paneId)?.editor ?? null;
}

/** Applies at once when the pane already shows the file, else when it does. */
export function requestReveal(paneId: string, path: string, place: RevealPlace): void {
  const registered = editors.get(paneId);
  const shown = registered?.path();
  if (registered && shown && pathKey(shown) === pathKey(path) && registered.editor.getModel()) applyReveal(registered.editor, place);
  else pending.set(paneId, { path, place });
}

/** Called once a pane shows `path`. */
export function takePendingReveal(paneId: string, path: string): RevealPlace | null {
  const wanted = pending.get(paneId);
  if (!wanted || pathKey(wanted.path) !== pathKey(path)) return null;
  pending.delete(paneId);
  return wanted.place;
}

export function applyReveal(editor: Monaco.editor.IStandaloneCodeEditor, place: RevealPlace): void {
  const range = { startLineNumber: place.line, startColumn: place.column, endLineNumber: place.line, endColumn: place.column + (place.length ?? 0) };
  editor.setSelection(range);
  editor.revealRangeInCenterIfOutsideViewport(range);
  editor.focus();
}
