import { matchFolderMessage } from "../composer/folderMessage";

// "@folder task" in the chat: a message that names one of the workspace's folders asks to run
// the agent there (the same loose matching as the terminal's composer).

export type FolderDecision =
  | { kind: "none" }
  /** The folder is where the agent already works: only the rest is sent. */
  | { kind: "here"; rest: string }
  | { kind: "elsewhere"; folder: string; relative: string; name: string; rest: string };

const trimEnd = (path: string) => path.replace(/\/+$/, "");

/** `folders` are relative to `root`; `cwd` is the agent's folder (null: the root). */
export function folderDecision(text: string, folders: readonly string[], root: string, cwd: string | null): FolderDecision {
  const match = matchFolderMessage(text, folders);
  if (!match) return { kind: "none" };
  const folder = `${trimEnd(root)}/${match.folder}`;
  if (trimEnd(cwd ?? root) === folder) return { kind: "here", rest: match.rest };
  return { kind: "elsewhere", folder, relative: match.folder, name: match.folder.split("/").pop() || match.folder, rest: match.rest };
}
