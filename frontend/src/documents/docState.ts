import { createStore, useStore } from "../store/store";

// What views draw of the open documents: dirty and conflict per path key, and the cursor facts of
// the last focused code editor for the status bar.

export type Conflict = "none" | "changed" | "deleted";

export interface DocView {
  dirty: boolean;
  conflict: Conflict;
}

export interface CursorStatus {
  /** The pane of the editor that reported it: the status bar shows it only while that pane is in front. */
  paneId: string;
  line: number;
  column: number;
  selected: number;
  language: string;
  eol: "CRLF" | "LF";
  encoding: string;
  indent: string;
}

export interface DocStates {
  docs: Readonly<Record<string, DocView>>;
  cursor: CursorStatus | null;
}

export const docStates = createStore<DocStates>({ docs: {}, cursor: null });

export function useDocView(key: string): DocView | undefined {
  return useStore(docStates, (s) => s.docs[key]);
}

/** An update that changes neither field keeps the old record, so views do not redraw. */
export function setDocView(key: string, patch: Partial<DocView>): void {
  const old = docStates.get().docs[key] ?? { dirty: false, conflict: "none" as Conflict };
  const next = { ...old, ...patch };
  if (docStates.get().docs[key] && next.dirty === old.dirty && next.conflict === old.conflict) return;
  docStates.set((s) => ({ ...s, docs: { ...s.docs, [key]: next } }));
}

export function dropDocView(key: string): void {
  if (!(key in docStates.get().docs)) return;
  docStates.set((s) => {
    const docs = { ...s.docs };
    delete docs[key];
    return { ...s, docs };
  });
}

export function setCursorStatus(cursor: CursorStatus | null): void {
  docStates.update({ cursor });
}

export const ENCODING_LABELS: Record<string, string> = {
  utf8: "UTF-8",
  utf8bom: "UTF-8 with BOM",
  utf16le: "UTF-16 LE",
  utf16be: "UTF-16 BE",
};
