import { dockApi, openPane, panelPanes, togglePanel, type Pane, type Placement } from "../dock/dock";
import { firstRoot } from "../workspace/workspaceStore";
import { newSessionParams, type SessionParams } from "../sessions/paneParams";
import { cancelHold, holdKeysFor } from "./typeAhead";
import { newPaneId } from "../dock/paneTypes";

// New shell panes: in the bottom panel, in the editor area, or beside a pane as its split.

export function openTerminal(placement: Placement = "panel", patch: Partial<SessionParams> = {}, options: { beside?: string } = {}): Pane | null {
  const params = newSessionParams({ kind: "shell", cwd: firstRoot(), ...patch });
  // The user opens it to type in it: keys typed before it can take them wait for it.
  const id = newPaneId("session");
  holdKeysFor(id);
  const pane = openPane("session", params as unknown as Record<string, unknown>, "Terminal", placement, { ...options, id });
  if (!pane) cancelHold(id);
  return pane;
}

/** Shows the panel with its last terminal, or a new one; hides a shown panel. */
export function toggleTerminal(): void {
  const shown = togglePanel(() => openTerminal("panel"));
  if (!shown) return;
  const terminals = panelPanes().filter((p) => p.view.contentComponent === "session");
  if (terminals.length === 0) {
    if (panelPanes().length > 0) openTerminal("panel");
    return;
  }
  terminals[terminals.length - 1].api.setActive();
}

/** A split of a terminal is a new shell with the same folder and program. */
export function splitTerminal(paneId: string, direction: "right" | "below"): void {
  const panel = dockApi()?.getPanel(paneId);
  const params = (panel?.params ?? {}) as Partial<SessionParams>;
  openTerminal(direction, { cwd: params.cwd ?? firstRoot(), shell: params.shell ?? null }, { beside: paneId });
}
