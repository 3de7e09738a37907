import { relativeFolders } from "../composer/folderMessage";
import { api } from "../ipc/api";
import { workspaceTree } from "../workspace/treeStore";
import { firstRoot } from "../workspace/workspaceStore";

// The workspace's files and folders as an "@" mention names them: relative to the first root.

export interface MentionLists {
  files: string[];
  folders: string[];
  /** False without an open folder. */
  hasFolder: boolean;
}

export async function loadMentionLists(withFolders: boolean): Promise<MentionLists> {
  const root = firstRoot();
  if (root === null) return { files: [], folders: [], hasFolder: false };
  const [files, folders] = await Promise.all([
    workspaceTree.loadFileList().catch(() => null),
    withFolders ? (api.search.fsListFolders().catch(() => null) as Promise<{ folders?: string[] } | null>) : Promise.resolve(null),
  ]);
  return { files: relativeFolders(root, files?.files ?? []), folders: relativeFolders(root, folders?.folders ?? []), hasFolder: true };
}
