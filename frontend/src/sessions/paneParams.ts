import { dockApi } from "../dock/dock";

// A session pane's params live in the dock layout, so a saved layout brings the pane back as it was.

export interface SessionParams {
  kind: "agent" | "shell";
  title?: string;
  agentId: string | null;
  cwd: string | null;
  shell: string | null;
  sessionId: number | null;
  /**
   * When that session started. Session ids start at 1 again with every run of the program, so a
   * restored pane attaches only to the session with both its id and its start time.
   */
  sessionStartedMs?: number | null;
  launch: boolean;
  resume: boolean;
  task?: string | null;
  profileId?: number | null;
  mode?: string | null;
  effort?: string | null;
  model?: string | null;
  conversationId?: string | null;
  fork?: boolean;
  worktreeId?: string | null;
  view?: "chat" | "terminal";
  composer?: boolean;
  kestr?: boolean;
}

/**
 * Whether a pane's params name the session. Ids start at 1 again with every run of the program, so a
 * pane restored from an earlier run (and not yet attached) may hold an id that now names another
 * session: its start time tells them apart. Panes saved before they kept start times match by id.
 */
export function paneHoldsSession(params: Record<string, unknown>, session: { id: number; startedMs: number }): boolean {
  return params.sessionId === session.id && (params.sessionStartedMs == null || params.sessionStartedMs === session.startedMs);
}

export function newSessionParams(patch: Partial<SessionParams> = {}): SessionParams {
  return { kind: "shell", sessionId: null, agentId: null, cwd: null, shell: null, launch: true, resume: false, ...patch };
}

export function readParams(paneId: string, fallback: Record<string, unknown>): SessionParams {
  const panel = dockApi()?.getPanel(paneId);
  return { ...newSessionParams(), ...((panel?.params ?? fallback) as Partial<SessionParams>) };
}

export function updateParams(paneId: string, patch: Partial<SessionParams>): void {
  const panel = dockApi()?.getPanel(paneId);
  if (!panel) return;
  panel.api.updateParameters({ ...(panel.params ?? {}), ...patch });
}

export function setPaneTitle(paneId: string, title: string): void {
  dockApi()?.getPanel(paneId)?.api.setTitle(title);
}

export function paneTitle(paneId: string): string {
  return dockApi()?.getPanel(paneId)?.title ?? "";
}
