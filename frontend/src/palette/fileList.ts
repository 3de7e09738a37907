import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { notify } from "../ui/notify";
import { workspaceStore } from "../workspace/workspaceStore";

// The workspace's file list for quick open: fetched once per open workspace, dropped with it.

export const FILE_LIST_LIMIT = 100_000;

export interface FileList {
  files: string[];
  truncated: boolean;
}

let owner: unknown = null;
let pending: Promise<FileList | null> | null = null;

export function loadFileList(): Promise<FileList | null> {
  const info = workspaceStore.get().info;
  if (info !== owner) {
    owner = info;
    pending = null;
  }
  if (!info) return Promise.resolve(null);
  if (!pending) {
    pending = api.search
      .fsListFiles({ limit: FILE_LIST_LIMIT })
      .then((raw) => {
        const r = (raw ?? {}) as { files?: unknown; truncated?: unknown };
        return { files: Array.isArray(r.files) ? r.files.filter((f): f is string => typeof f === "string") : [], truncated: r.truncated === true };
      })
      .catch((error: unknown) => {
        notify("error", `Could not list the workspace's files: ${errorMessage(error)}`);
        if (owner === info) pending = null;
        return null;
      });
  }
  return pending;
}
