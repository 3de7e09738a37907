import { openFile } from "../documents/openFile";

// Opens a file in the editor: an editor pane already showing it is brought forward.
export function openFileInEditor(path: string): boolean {
  return openFile(path) !== null;
}
