import { markRestarted } from "../sessions/useAgentActivity";
import { confirm } from "../ui/dialogs";
import { decideTrust, loadTrust } from "../workspace/trust";
import { firstRoot } from "../workspace/workspaceStore";
import { registeredChatView } from "../services/chatViewSlot";
import { paneTitle, updateParams } from "../sessions/paneParams";
import type { PaneTerminal } from "./paneTerminal";

// A terminal agent moves into the chat view: the same pane, restarted headless, resuming the
// conversation the pane knows.

const CHAT_ENGINES = new Set(["claude", "codex"]);

/** Whether the agent has a chat view in this build. */
export function hasChatView(agentId: string | null): boolean {
  return agentId !== null && CHAT_ENGINES.has(agentId) && registeredChatView() !== null;
}

export function chatViewTip(trusted: boolean, conversationKnown: boolean): string {
  if (!trusted) return "Chat view (asks to trust this folder first: the chat view runs the agent without its own folder trust prompt)";
  return conversationKnown
    ? "Chat view: restarts the agent in its structured mode and resumes this conversation"
    : "Chat view: starts a new conversation there (ZUVOFORGE does not know this conversation's id)";
}

/** Moves the pane; false when the user declined to trust the folder or trusting it failed. */
export async function moveToChatView(pane: PaneTerminal, agentName: string): Promise<boolean> {
  const root = firstRoot();
  if (root !== null && (await loadTrust(root)) !== "trusted") {
    const yes = await confirm(
      "Trust this folder for the chat view?",
      `The chat view runs ${agentName} without its own folder trust prompt, so ZUVOFORGE opens it only in folders you trust. Trusting the folder also lets its language servers and terminal settings run.`,
      { confirmLabel: "Trust and Open Chat" },
    );
    if (!yes || !(await decideTrust(true))) return false;
  }
  const params = pane.params();
  if (pane.sessionId !== null && pane.phase.get().phase.kind === "live") {
    markRestarted({ id: pane.paneId, title: paneTitle(pane.paneId), engine: params.agentId }, pane.sessionId, "moved to the chat view");
  }
  await pane.release();
  const known = pane.params().conversationId ?? null;
  updateParams(pane.paneId, { view: "chat", sessionId: null, sessionStartedMs: null, launch: true, resume: known !== null, conversationId: known, task: null });
  return true;
}
