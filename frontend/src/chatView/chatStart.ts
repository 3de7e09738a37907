import { removeWorktrees } from "../services/worktrees";
import { updateParams, type SessionParams } from "../sessions/paneParams";
import type { ChatSession, ChatStartRequest } from "./chatSession";

/**
 * Starts a chat pane's session and records it in the pane's params. When the pane's first start
 * into the worktree the launcher made for it fails, the worktree goes, forced, as terminal panes
 * do: no agent ever ran in it. A later start (restart, resume) never takes it: work may be there.
 */
export async function startPaneChat(chat: ChatSession, paneId: string, params: SessionParams, request: ChatStartRequest, first: boolean): Promise<void> {
  const info = await chat.start(request);
  if (info) {
    updateParams(paneId, { sessionId: info.id, sessionStartedMs: info.startedMs, launch: false, task: null });
    return;
  }
  const worktreeId = params.worktreeId;
  if (!first || request.resume || !params.launch || !worktreeId) return;
  updateParams(paneId, { launch: false });
  await removeWorktrees([worktreeId]);
}
