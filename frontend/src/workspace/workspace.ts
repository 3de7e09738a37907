import { clearLayout, dockStore, restoreLayout, serializeLayout, setClosedHistoryKey } from "../dock/dock";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { openDialog } from "../ipc/framework";
import type { WorkspaceInfo } from "../ipc/types";
import { loadWorkspace, setting } from "../settings/useSettings";
import { choose } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { uiStore } from "../ui/useUi";
import { buildLayoutDocument, parseLayoutDocument } from "./layoutDoc";
import { trustLoader } from "./trust";
import { workspaceStore } from "./workspaceStore";

// Opening and closing folders, and the pane layout saved per folder.

export const layoutFlags = { busy: 0, windowFailed: false, restoreFailure: null as string | null };

/** Views that hold unsaved work register a question here (documents); false cancels the action. */
type UnsavedGuard = (action: "open another folder" | "close the folder" | "reload") => Promise<boolean>;
const unsavedGuards = new Set<UnsavedGuard>();
export function addUnsavedGuard(guard: UnsavedGuard): () => void {
  unsavedGuards.add(guard);
  return () => unsavedGuards.delete(guard);
}

export async function askAboutUnsaved(action: Parameters<UnsavedGuard>[0]): Promise<boolean> {
  for (const guard of unsavedGuards) if (!(await guard(action))) return false;
  return true;
}

/** Views and stores that keep per-folder state (documents, git, explorer) reset and reload through these. */
const resetHooks = new Set<(info: WorkspaceInfo | null) => void>();
export function onWorkspaceChanged(hook: (info: WorkspaceInfo | null) => void): () => void {
  resetHooks.add(hook);
  return () => resetHooks.delete(hook);
}

export function markWindowFailed(): void {
  layoutFlags.windowFailed = true;
}

let warnedNoFolder = false;

// The native side stores a layout for whichever folder is open when the save arrives, and runs
// commands concurrently: saves go one at a time, and a folder switch waits for the last one, so a
// save of the folder being left can never be stored under the next.
let saving: Promise<void> = Promise.resolve();

export function saveSession(): Promise<void> {
  const run = saving.then(saveNow);
  saving = run.catch(() => undefined);
  return run;
}

async function saveNow(): Promise<void> {
  const info = workspaceStore.get().info;
  if (!info) {
    if (dockStore.get().ready && (serializeLayoutPaneCount() > 0) && !warnedNoFolder) {
      warnedNoFolder = true;
      notify(
        "info",
        "No folder is open, so these panes are not saved and do not come back after a restart. Pane layouts are saved per folder. Opening a folder replaces them; running sessions stay listed under Sessions.",
        10000,
      );
    }
    return;
  }
  if (layoutFlags.busy > 0 || layoutFlags.windowFailed || layoutFlags.restoreFailure !== null) return;
  const doc = buildLayoutDocument(serializeLayout(), workspaceStore.get().expanded, uiStore.get());
  try {
    await api.workspace.workspaceSessionSave({ session: JSON.stringify(doc) });
  } catch {
    // A layout that cannot be saved now is saved with the next change.
  }
}

function serializeLayoutPaneCount(): number {
  const layout = serializeLayout();
  return layout ? Object.keys(layout.grid.panels ?? {}).length : 0;
}

async function restoreSavedLayout(): Promise<void> {
  if (setting<boolean>("workbench.restoreSession") !== true) return;
  let text: string | null;
  try {
    text = await api.workspace.workspaceSessionLoad();
  } catch (error) {
    return reportRestoreFailure(`it could not be read (${errorMessage(error)})`);
  }
  if (text === null) return;
  const parsed = parseLayoutDocument(text);
  if (parsed.kind === "ignored") return;
  if (parsed.kind === "invalid") return reportRestoreFailure(parsed.reason);
  // A pane the user opened while the folder was opening (a file clicked in the explorer as soon as
  // it listed) stays, in place of the saved panes, rather than vanish under them.
  const failure = parsed.layout && serializeLayoutPaneCount() === 0 ? restoreLayout(parsed.layout) : null;
  uiStore.update(parsed.ui);
  if (parsed.expanded) workspaceStore.update({ expanded: parsed.expanded });
  if (failure) reportRestoreFailure(failure);
}

function reportRestoreFailure(reason: string): void {
  layoutFlags.restoreFailure = reason;
  void choose(
    "Saved layout not restored",
    `The pane layout saved for this folder could not be restored: ${reason}\n\nIt is kept unchanged. Until you discard it, ZUVOFORGE does not save this folder's pane layout, so panes you open now do not come back after a restart. You can discard it later from the Layout menu or the command palette.`,
    [
      { label: "Discard Saved Layout", value: "discard", danger: true },
      { label: "Keep Saved Layout", value: "keep", primary: true },
    ],
  ).then((answer) => {
    if (answer === "discard") void discardSavedLayout();
  });
}

export async function discardSavedLayout(): Promise<void> {
  if (layoutFlags.restoreFailure === null) return;
  layoutFlags.restoreFailure = null;
  await saveSession();
  notify("info", "The saved pane layout was discarded. The current layout is saved from now on.");
}

/**
 * Opens `paths` as the workspace, replacing the panes with the folder's saved layout. `atStart`: the
 * folder the program starts with; panes the user opened before it was opened stay, in place of the
 * saved layout, rather than vanish, and so do panes opened while any folder opens.
 */
export async function openWorkspace(paths: string[], { atStart = false } = {}): Promise<WorkspaceInfo | null> {
  if (!(await askAboutUnsaved("open another folder"))) return null;
  if (workspaceStore.get().info) await saveSession();
  layoutFlags.busy++;
  try {
    let info: WorkspaceInfo;
    try {
      info = await api.workspace.workspaceOpen({ paths });
    } catch (error) {
      notify("error", `Could not open folder: ${errorMessage(error)}`);
      return null;
    }
    layoutFlags.restoreFailure = null;
    const keepPanes = atStart && serializeLayoutPaneCount() > 0;
    if (!keepPanes) clearLayout();
    workspaceStore.set({ info, expanded: [] });
    setClosedHistoryKey(info.roots[0] ?? null);
    for (const hook of resetHooks) hook(info);
    await loadWorkspace(info.roots[0] ?? null, trustLoader);
    if (!keepPanes) await restoreSavedLayout();
    return info;
  } finally {
    layoutFlags.busy--;
  }
}

export async function closeWorkspace(): Promise<void> {
  if (!(await askAboutUnsaved("close the folder"))) return;
  await saveSession();
  layoutFlags.busy++;
  try {
    clearLayout();
    await api.workspace.workspaceClose().catch((error) => notify("error", `Could not close the folder: ${errorMessage(error)}`));
    layoutFlags.restoreFailure = null;
    workspaceStore.set({ info: null, expanded: [] });
    setClosedHistoryKey(null);
    for (const hook of resetHooks) hook(null);
    await loadWorkspace(null, trustLoader);
  } finally {
    layoutFlags.busy--;
  }
}

export async function pickAndOpenFolder(): Promise<void> {
  let chosen: string | string[] | null;
  try {
    chosen = await openDialog({ directory: true, multiple: false, title: "Open Folder" });
  } catch (error) {
    notify("error", `Could not open folder: ${errorMessage(error)}`);
    return;
  }
  const path = Array.isArray(chosen) ? chosen[0] : chosen;
  if (path) await openWorkspace([path]);
}

/** A path handed over by a second start: opened unless it is already a root. */
export async function openHandedPath(path: string): Promise<void> {
  const roots = workspaceStore.get().info?.roots ?? [];
  const same = (a: string, b: string) => a.replace(/\/+$/, "") === b.replace(/\/+$/, "");
  if (roots.some((r) => same(r, path))) return;
  await openWorkspace([path]);
}
