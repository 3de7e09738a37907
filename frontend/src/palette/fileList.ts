import { useEffect } from "react";
import { workspaceTree, useTree, type FileListResult } from "../workspace/treeStore";
import { errorMessage } from "../ipc/errors";
import { notify } from "../ui/notify";

// The workspace's file list for quick open. The workspace tree keeps it and drops it when files
// change, so a file created after the first search is found by the next one.

export type FileList = FileListResult;

export function loadFileList(): Promise<FileList | null> {
  return workspaceTree.loadFileList().catch((error: unknown) => {
    notify("error", `Could not list the workspace's files: ${errorMessage(error)}`);
    return null;
  });
}

/** The list while `active`; loaded on first use and again after the tree dropped it. */
export function useFileList(active: boolean): FileList | null {
  const list = useTree((s) => s.fileList);
  const hasFolder = useTree((s) => s.info !== null);
  useEffect(() => {
    if (active && hasFolder && list === null) void loadFileList();
  }, [active, hasFolder, list]);
  return list;
}
