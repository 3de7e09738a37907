import { closePanesUnder, retargetPanes } from "../documents/paneDocs";
import { openFile } from "../documents/openFile";
import { allDocs, renameDoc } from "../documents/registry";
import { api } from "../ipc/api";
import { errorMessage, isErrorKind } from "../ipc/errors";
import { setting } from "../settings/useSettings";
import { choose } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { baseName, isInside, joinPath, parentPath, pathKey, rebasePath } from "../base/pathKeys";
import { workspaceTree } from "../workspace/treeStore";
import { splitTyped } from "./validateName";
import { refreshGit } from "../git/gitStore";

// The file actions that the explorer, the palette and the commands share. Each reports its own
// failure and leaves the tree as the last successful refresh left it.

/** Creates the typed name under `parent`; folders before the last segment are made in turn. */
export async function createEntry(parent: string, typed: string, kind: "file" | "folder"): Promise<string | null> {
  const { folders, name } = splitTyped(typed);
  let folder = pathKey(parent);
  let created: string;
  try {
    for (const segment of folders) {
      const next = joinPath(folder, segment);
      await api.workspace.fsCreateDir({ path: next }).catch((error) => {
        if (!isErrorKind(error, "AlreadyExists")) throw error;
      });
      folder = next;
    }
    created = joinPath(folder, name);
    if (kind === "file") await api.workspace.fsCreateFile({ path: created });
    else await api.workspace.fsCreateDir({ path: created });
  } catch (error) {
    notify("error", `Could not create ${typed.trim()}: ${errorMessage(error)}`);
    await workspaceTree.refresh([parent]);
    return null;
  }
  await workspaceTree.refresh([parent, folder, created]);
  await workspaceTree.revealPath(created);
  if (kind === "file") openFile(created);
  return created;
}

/** Open documents and panes at or under `from` follow it to `to`, unsaved edits included. */
async function followMove(from: string, to: string): Promise<void> {
  for (const doc of allDocs()) if (isInside(doc.path, from)) await renameDoc(doc.path, rebasePath(doc.path, from, to));
  retargetPanes(from, to);
  await workspaceTree.refresh([from, to]);
  workspaceTree.select(to);
  void refreshGit();
}

export async function renameEntry(path: string, newName: string): Promise<string | null> {
  let renamed: string;
  try {
    renamed = await api.workspace.fsRename({ path, newName: newName.trim() });
  } catch (error) {
    notify("error", `Could not rename: ${errorMessage(error)}`);
    return null;
  }
  await followMove(path, renamed);
  return renamed;
}

/** Moves into `folder`; nothing when it is already there. Throws the back end's failure. */
export async function moveEntry(path: string, folder: string): Promise<string | null> {
  if (parentPath(path) === pathKey(folder)) return null;
  const moved = await api.workspace.fsMoveInto({ path, destDir: folder });
  await followMove(path, moved);
  return moved;
}

/** A drop of `path` on `folder`: nothing into its own parent, itself or a folder under it. */
export async function dropInto(path: string, folder: string): Promise<void> {
  if (parentPath(path) === pathKey(folder) || isInside(folder, path)) return;
  try {
    await moveEntry(path, folder);
  } catch (error) {
    notify("error", `Could not move ${baseName(path)}: ${errorMessage(error)}`);
  }
}

export async function deleteEntries(paths: string[], permanent: boolean): Promise<void> {
  if (paths.length === 0) return;
  if (permanent || setting<boolean>("explorer.confirmDelete") !== false) {
    const items = paths.length === 1 ? `"${baseName(paths[0])}"` : `${paths.length} items`;
    const answer = permanent
      ? await choose("Delete permanently", `Permanently delete ${items}? This cannot be undone.`, [
          { label: "Cancel", value: "cancel" },
          { label: "Delete Permanently", value: "ok", primary: true, danger: true },
        ])
      : await choose("Move to Trash", `Move ${items} to the Trash? You can restore it from there.`, [
          { label: "Cancel", value: "cancel" },
          { label: "Move to Trash", value: "ok", primary: true, danger: true },
        ]);
    if (answer !== "ok") return;
  }
  for (const path of paths) {
    try {
      await api.workspace.fsDelete({ path, permanent });
      closePanesUnder(path);
    } catch (error) {
      notify("error", `Could not delete ${baseName(path)}: ${errorMessage(error)}`);
    }
    await workspaceTree.refresh([path]);
  }
  void refreshGit();
}

export async function pasteInto(folder: string): Promise<void> {
  const clipboard = workspaceTree.get().clipboard;
  if (!clipboard) return;
  for (const path of clipboard.paths) {
    try {
      if (clipboard.mode === "copy") {
        const copy = await api.workspace.fsCopyInto({ path, destDir: folder });
        await workspaceTree.refresh([copy]);
        workspaceTree.select(copy);
      } else await moveEntry(path, folder);
    } catch (error) {
      notify("error", `Could not paste ${baseName(path)}: ${errorMessage(error)}`);
    }
  }
  if (clipboard.mode === "cut") workspaceTree.setClipboard(null);
  await workspaceTree.refresh([folder]);
  void refreshGit();
}

