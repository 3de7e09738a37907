import { isInside } from "../base/pathKeys";
import { uriPath } from "../base/fileUri";
import type { TextEdit, WorkspaceEdit } from "./protocol";

// A server's workspace edit cut down to what the editor applies: text edits on files inside the
// root. File creations, renames and deletions are counted and skipped; so are edits elsewhere.

export interface TextEditsByPath {
  edits: Map<string, TextEdit[]>;
  skippedFileOperations: number;
  skippedOutside: number;
}

export function textEditsOf(edit: WorkspaceEdit | null | undefined, root: string): TextEditsByPath {
  const result: TextEditsByPath = { edits: new Map(), skippedFileOperations: 0, skippedOutside: 0 };
  const add = (uri: string, edits: TextEdit[]) => {
    const path = uriPath(uri);
    if (path === null || !isInside(path, root)) {
      result.skippedOutside++;
      return;
    }
    result.edits.set(path, [...(result.edits.get(path) ?? []), ...edits]);
  };
  if (edit?.documentChanges) {
    for (const change of edit.documentChanges) {
      if ("edits" in change && change.textDocument) add(change.textDocument.uri, change.edits);
      else result.skippedFileOperations++;
    }
  } else if (edit?.changes) {
    for (const [uri, edits] of Object.entries(edit.changes)) add(uri, edits);
  }
  return result;
}

export const skippedOperationsWarning = (serverName: string, count: number) =>
  `${serverName}: ${count} file create/rename/delete operation(s) were skipped.`;
