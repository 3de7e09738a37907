import { autoArrangeSessions, openPane, tidyLayout } from "../dock/dock";
import { agentExtensionId, isDisabled } from "../settings/prefs";
import { setting, settingsStore } from "../settings/useSettings";
import { runOverrides } from "../settings/runOverrides";
import { choose } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { baseName } from "../base/pathKeys";
import { decideTrust, loadTrust } from "../workspace/trust";
import { firstRoot, workspaceStore } from "../workspace/workspaceStore";
import { useSessions } from "../sessions/useSessions";
import { registeredChatView } from "../services/chatViewSlot";
import { distinct, joinNames } from "./names";
import type { AgentView, LaunchRequest, Teammate } from "./launchRequest";
import { newSessionParams, type SessionParams } from "../sessions/paneParams";

// The one road by which any view starts agents: one session pane per request.

const REFRESH_AFTER_MS = 1500;

/** Claude Code and Codex open as a chat when the user prefers it, whatever the folder's trust;
 * until the chat view has registered its pane, agents open in their terminal. */
function prefersChat(agentId: string): boolean {
  if (registeredChatView() === null) return false;
  return (agentId === "claude" && setting<string>("agents.claudeView") === "chat") || (agentId === "codex" && setting<string>("agents.codexView") === "chat");
}

async function folderTrusted(): Promise<boolean> {
  const root = firstRoot();
  return root !== null && (await loadTrust(root)) === "trusted";
}

/** The view an agent opens in when the request names none: the chat only in a trusted folder. */
export async function defaultAgentView(agentId: string): Promise<AgentView> {
  return prefersChat(agentId) && (await folderTrusted()) ? "chat" : "terminal";
}

/** The rule for folders not decided about: the user's own setting, else the run's override, else the default. */
function untrustedFolderRule(): string {
  const user = settingsStore.get().user["agents.untrustedFolder"];
  if (typeof user === "string") return user;
  return runOverrides.untrustedAgents ?? setting<string>("agents.untrustedFolder");
}

/** Asks whether to trust an undecided folder before agents that would open as a chat start; false: launch nothing. */
async function settleTrust(requests: readonly LaunchRequest[]): Promise<boolean> {
  const info = workspaceStore.get().info;
  if (!info || untrustedFolderRule() !== "ask") return true;
  const wantChat = requests.filter((r) => r.view === undefined && prefersChat(r.agentId));
  if (wantChat.length === 0) return true;
  if ((await loadTrust(info.roots[0])) !== "undecided") return true;
  const agents = distinct(wantChat.map((r) => r.name));
  const names = joinNames(agents);
  const several = agents.length > 1;
  const answer = await choose(
    `Trust "${baseName(info.roots[0])}" to open ${names} as a chat?`,
    `The chat view opens only in folders you trust: ${names} ${several ? "do" : "does"} not ask about the folder there. Trusting it also lets the folder's language servers and terminal settings run. Otherwise ${names} ${several ? "open in their" : "opens in its"} terminal.`,
    [
      { label: "Open in Terminal", value: "terminal" },
      { label: "Trust and Open as Chat", value: "trust", primary: true },
    ],
  );
  if (answer === null) return false;
  if (answer === "trust") await decideTrust(true);
  return true;
}

export function paneTitle(request: Pick<LaunchRequest, "name" | "role">): string {
  const role = request.role?.trim();
  return role ? `${request.name} · ${role}` : request.name;
}

/** The session pane's parameters for one request; optional launch settings only when given. */
export function sessionParams(request: LaunchRequest, view: AgentView): SessionParams {
  const params = newSessionParams({
    kind: "agent",
    agentId: request.agentId,
    title: paneTitle(request),
    cwd: request.cwd,
    resume: request.resume === true,
    profileId: request.profileId ?? null,
    task: request.task?.trim() || null,
    conversationId: request.conversationId ?? null,
    view,
  });
  for (const key of ["mode", "effort", "model"] as const) if (request[key] !== undefined) params[key] = request[key];
  if (request.fork) params.fork = true;
  if (request.worktreeId) params.worktreeId = request.worktreeId;
  return params;
}

/** Starts the requests; `tidy` rebuilds the grid for several agents of one launch. */
export async function launchAgents(requests: readonly LaunchRequest[], tidy = false): Promise<void> {
  const disabled = requests.filter((r) => isDisabled(agentExtensionId(r.agentId)));
  if (disabled.length > 0) {
    const names = distinct(disabled.map((r) => r.name));
    notify("warning", `${joinNames(names)} ${names.length > 1 ? "are" : "is"} disabled in Extensions: not started.`);
  }
  const allowed = requests.filter((r) => !disabled.includes(r));
  if (allowed.length === 0) return;
  if (!(await settleTrust(allowed))) return;
  for (const request of allowed) {
    const view = request.view ?? (await defaultAgentView(request.agentId));
    openPane("session", sessionParams(request, view) as unknown as Record<string, unknown>, paneTitle(request), "auto");
  }
  if (tidy && allowed.length > 1) tidyLayout();
  else autoArrangeSessions();
  setTimeout(() => void useSessions.refresh(), REFRESH_AFTER_MS);
}

export function launchTeammate(teammate: Teammate, task: string | null = null): Promise<void> {
  return launchAgents([{ agentId: teammate.engine, name: teammate.name, role: teammate.role, profileId: teammate.id, task, cwd: firstRoot() }]);
}
