import type { DockviewGroupPanel } from "dockview";
import { dockApi, rememberClosed } from "./dock";
import type { PaneType } from "./paneTypes";

// Closing a pane asks its type first (a running process, unsaved text); every close the user starts
// goes through here, so tabs, commands and group actions ask the same questions.

type Closer = (pane: { id: string; params: Record<string, unknown>; title: string }) => Promise<boolean>;
const closers = new Map<PaneType, Closer>();

export function registerPaneCloser(type: PaneType, closer: Closer): void {
  closers.set(type, closer);
}

/** Closes a pane after its questions; false when the user kept it. */
export async function requestPaneClose(id: string): Promise<boolean> {
  const panel = dockApi()?.getPanel(id);
  if (!panel) return true;
  const closer = closers.get(panel.view.contentComponent as PaneType);
  if (closer && !(await closer({ id, params: (panel.params ?? {}) as Record<string, unknown>, title: panel.title ?? "" }))) return false;
  const closing = dockApi()?.getPanel(id);
  if (!closing) return true;
  // Only panes the user closes go into the history: a folder switch or a layout load clears the
  // canvas without passing here.
  rememberClosed({ type: closing.view.contentComponent as PaneType, params: { ...((closing.params ?? {}) as Record<string, unknown>) }, title: closing.title ?? "" });
  closing.api.close();
  return true;
}

/** Closes a group's panes one by one, stopping at the first the user keeps. */
export async function closeGroup(group: DockviewGroupPanel): Promise<void> {
  for (const panel of [...group.panels]) if (!(await requestPaneClose(panel.id))) return;
}

export function closeActivePane(): Promise<boolean> {
  const active = dockApi()?.activePanel;
  return active ? requestPaneClose(active.id) : Promise.resolve(true);
}
