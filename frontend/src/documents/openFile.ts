import type { IDockviewPanel } from "dockview";
import { dockApi, dockStore, openPane, panelsOfType, revealPane, type Placement } from "../dock/dock";
import { baseName, pathKey } from "../base/pathKeys";
import { requestReveal, type RevealPlace } from "./editorRegistry";
import { releaseDocs } from "./paneDocs";
import { isPdf, mediaKind } from "../base/mediaKinds";
import { getDoc, isDirty, readAhead } from "./registry";
import { keepKeysFor } from "./typeAhead";
import { openByDefault } from "./fileOpeners";

// Opening files into editor panes: an existing pane is brought forward, a preview pane is reused
// while its document is clean, and new panes join the editors as tabs.

export interface OpenFileOptions {
  preview?: boolean;
  placement?: Placement;
  reveal?: RevealPlace;
  /** In the text editor even when a custom editor is the file's default. */
  asText?: boolean;
}

const paramsOf = (panel: IDockviewPanel) => (panel.params ?? {}) as { path?: string; preview?: boolean };

function editorShowing(path: string): IDockviewPanel | undefined {
  const key = pathKey(path);
  return panelsOfType("editor").find((p) => typeof paramsOf(p).path === "string" && pathKey(paramsOf(p).path!) === key);
}

/** The pane id, or null when no editor pane shows the file (a custom editor may have taken it). */
export function openFile(path: string, options: OpenFileOptions = {}): string | null {
  if (!options.asText && !options.reveal && openByDefault(path)) return null;
  const preview = options.preview === true;
  if (!isPdf(path) && !mediaKind(path)) readAhead(path);
  const title = baseName(path);
  let paneId: string | null = null;
  const existing = editorShowing(path);
  if (existing) {
    if (paramsOf(existing).preview && !preview) existing.api.updateParameters({ ...paramsOf(existing), preview: false });
    revealPane(existing.id);
    paneId = existing.id;
  } else if (preview) {
    // While a pane is maximised, a preview behind it in another group stays where it is: bringing
    // it forward would undo the maximised view.
    const maximized = dockStore.get().maximized;
    const reusable = panelsOfType("editor").find((p) => {
      const params = paramsOf(p);
      const doc = params.path ? getDoc(params.path) : undefined;
      return params.preview === true && !(doc && isDirty(doc)) && (!maximized || p.group.api.isMaximized());
    });
    if (reusable) {
      reusable.api.updateParameters({ ...paramsOf(reusable), path, preview: true });
      reusable.api.setTitle(title);
      revealPane(reusable.id);
      releaseDocs();
      paneId = reusable.id;
    }
  }
  if (paneId === null) {
    let placement = options.placement;
    if (!placement && dockStore.get().maximized) placement = "auto";
    if (!placement) {
      const active = dockApi()?.activePanel;
      const editors = panelsOfType("editor");
      if (active?.view.contentComponent === "editor") placement = "tab";
      else if (editors.length > 0) {
        editors[0].api.setActive();
        placement = "tab";
      } else placement = "auto";
    }
    paneId = openPane("editor", { path, preview }, title, placement)?.id ?? null;
  }
  // A pane that still has to load the file keeps what is typed meanwhile for it.
  const opened = paneId;
  if (opened && !existing && !options.reveal && !isPdf(path) && !mediaKind(path)) keepKeysFor(opened, () => dockApi()?.activePanel?.id === opened);
  if (paneId && options.reveal) requestReveal(paneId, path, options.reveal);
  return paneId;
}

/** An edit turns a preview pane showing the document into a normal pane. */
export function keepPreviewOnEdit(path: string): void {
  const pane = editorShowing(path);
  if (pane && paramsOf(pane).preview) pane.api.updateParameters({ ...paramsOf(pane), preview: false });
}
