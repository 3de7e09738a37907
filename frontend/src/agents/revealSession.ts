import { dockApi, findPanel, openPane, revealPane } from "../dock/dock";
import type { SessionView } from "../sessions/types";

// Going to a session: its pane when one shows it, else a new pane attached to the running session.

export function sessionPaneId(sessionId: number): string | null {
  return findPanel("session", (p) => p.sessionId === sessionId)?.id ?? null;
}

/** The title of the pane that shows the session, else the session's own. */
export function sessionTitle(session: Pick<SessionView, "id" | "title">): string {
  const id = sessionPaneId(session.id);
  const pane = id ? dockApi()?.getPanel(id) : undefined;
  return pane?.title || session.title;
}

export function revealSession(session: SessionView): void {
  const paneId = sessionPaneId(session.id);
  if (paneId) {
    revealPane(paneId);
    return;
  }
  const params: Record<string, unknown> = {
    kind: session.kind,
    agentId: session.agentId,
    title: session.title,
    cwd: session.cwd,
    shell: null,
    sessionId: session.id,
    launch: false,
    resume: false,
    profileId: session.profileId,
    conversationId: session.conversationId,
  };
  if (session.kind === "agent") params.view = session.transport === "chat" ? "chat" : "terminal";
  if (session.worktreeId) params.worktreeId = session.worktreeId;
  openPane("session", params, session.title, "auto");
}

/** The pane of an agent record: revealed when it exists, else the session is opened. */
export function revealAgent(paneId: string | null, session: SessionView | undefined): void {
  if (paneId && dockApi()?.getPanel(paneId)) revealPane(paneId);
  else if (session) revealSession(session);
}
