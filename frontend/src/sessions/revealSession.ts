import { dockApi, findPanel, openPane, revealPane } from "../dock/dock";
import type { SessionView } from "./types";
import { newSessionParams, paneHoldsSession } from "./paneParams";

// Going to a session: its pane when one shows it, else a new pane attached to the running session.

/** The pane that shows the session. */
export function sessionPaneId(session: Pick<SessionView, "id" | "startedMs">): string | null {
  return findPanel("session", (p) => paneHoldsSession(p, session))?.id ?? null;
}

/** The title of the pane that shows the session, else the session's own. */
export function sessionTitle(session: Pick<SessionView, "id" | "title" | "startedMs">): string {
  const id = sessionPaneId(session);
  const pane = id ? dockApi()?.getPanel(id) : undefined;
  return pane?.title || session.title;
}

export function revealSession(session: SessionView): void {
  const paneId = sessionPaneId(session);
  if (paneId) {
    revealPane(paneId);
    return;
  }
  const params = newSessionParams({
    kind: session.kind,
    agentId: session.agentId,
    title: session.title,
    cwd: session.cwd,
    sessionId: session.id,
    sessionStartedMs: session.startedMs,
    launch: false,
    profileId: session.profileId,
    conversationId: session.conversationId,
    ...(session.kind === "agent" ? { view: session.transport === "chat" ? ("chat" as const) : ("terminal" as const) } : {}),
    ...(session.worktreeId ? { worktreeId: session.worktreeId } : {}),
  });
  openPane("session", params as unknown as Record<string, unknown>, session.title, "auto");
}

/** The pane of an agent record: revealed when it exists, else the session is opened. */
export function revealAgent(paneId: string | null, session: SessionView | undefined): void {
  if (paneId && dockApi()?.getPanel(paneId)) revealPane(paneId);
  else if (session) revealSession(session);
}
