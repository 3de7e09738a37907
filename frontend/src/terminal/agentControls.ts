import type { WorkbenchCommand } from "../commands/registry";
import { kestrixToggleOf } from "../composer/kestrixToggles";
import { dockApi } from "../dock/dock";
import { markRestarted } from "../sessions/useAgentActivity";
import { useSessions } from "../sessions/useSessions";
import type { AgentInfo } from "../sessions/types";
import { confirm, pick } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { rememberLaunch } from "./launchSettings";
import { describeChanges, effortChoices, modelChoices, modeChoices } from "../sessions/launchVocabulary";
import { paneTitle, updateParams } from "../sessions/paneParams";
import type { PaneTerminal } from "./paneTerminal";

// Model, effort and mode of an agent pane: the palette's pickers, and the restart that applies a change.

type Changes = { mode?: string | null; effort?: string | null; model?: string | null };

const panes = new Map<string, PaneTerminal>();

/** An agent pane registers while it lives, so the palette's agent commands can reach it. */
export function registerAgentPane(pane: PaneTerminal): () => void {
  panes.set(pane.paneId, pane);
  return () => {
    if (panes.get(pane.paneId) === pane) panes.delete(pane.paneId);
  };
}

function activeAgentPane(): PaneTerminal | undefined {
  const id = dockApi()?.activePanel?.id;
  return id ? panes.get(id) : undefined;
}

function activeKestrixToggle(): (() => void) | null {
  const pane = activeAgentPane();
  return pane ? kestrixToggleOf(pane.paneId) : null;
}

function agentOf(pane: PaneTerminal): AgentInfo | undefined {
  const agentId = pane.params().agentId;
  return useSessions.get().agents?.find((a) => a.id === agentId);
}

function restartText(agent: AgentInfo | undefined, name: string, conversationId: string | null | undefined): string {
  if (agent?.resumeById && conversationId) return `${name} restarts and resumes this conversation (${conversationId.slice(0, 8)}…).`;
  const reason = !agent?.resumeById
    ? `${name} cannot be resumed by id from ZUVO`
    : !agent.namesConversations
      ? `${name} reports its conversation id only in the chat view`
      : "ZUVO no longer knows which conversation is active";
  return `${name} restarts with a new conversation (${reason}). Nothing is carried over; the earlier output stays visible above it.`;
}

/** Applies new launch settings: a running agent restarts with them, a stopped one takes them at its next start. */
export async function changeLaunchSettings(pane: PaneTerminal, changes: Changes): Promise<void> {
  const params = pane.params();
  const agent = agentOf(pane);
  const name = agent?.name ?? params.agentId ?? "The agent";
  const text = describeChanges(changes);
  const running = pane.sessionId !== null && pane.phase.get().phase.kind === "live";
  if (running && !(await confirm(`Restart with ${text}?`, restartText(agent, name, params.conversationId), { confirmLabel: "Restart" }))) return;
  updateParams(pane.paneId, changes);
  const next = pane.params();
  if (next.agentId) void rememberLaunch(next.agentId, { mode: next.mode ?? null, effort: next.effort ?? null, model: next.model ?? null }, next.profileId != null);
  if (!running) {
    notify("info", `${text}: applies when the agent starts.`);
    return;
  }
  const old = pane.sessionId;
  markRestarted({ id: pane.paneId, title: paneTitle(pane.paneId), engine: next.agentId }, old, `restarted with ${text}`);
  pane.relaunchAfterExit(!!agent?.resumeById && !!next.conversationId);
}

export async function pickModel(pane: PaneTerminal): Promise<void> {
  const agent = agentOf(pane);
  const name = agent?.name ?? pane.params().agentId ?? "This agent";
  if (agent && !agent.acceptsModel) return void notify("info", `${name} has no model setting.`);
  const current = pane.params().model ?? "";
  const items = modelChoices(agent?.id ?? pane.params().agentId, name).map((m) => ({ id: m.id, label: m.label, detail: m.detail, current: current === m.id }));
  const chosen = await pick(items, "Pick a model or type its name", { title: `Model for ${paneTitle(pane.paneId)}`, custom: (text) => `Use model “${text}”` });
  if (chosen) await changeLaunchSettings(pane, { model: chosen.id || null });
}

/** Effort and mode: the agent's own default first, then the vocabulary's options for this agent. */
export async function pickSetting(pane: PaneTerminal, key: "effort" | "mode"): Promise<void> {
  const agent = agentOf(pane);
  const flags = key === "effort" ? agent?.effortArgs : agent?.modeArgs;
  if (agent && !flags) return void notify("info", `${agent.name} has no ${key === "effort" ? "reasoning-effort" : "execution-mode"} setting.`);
  const current = pane.params()[key] ?? "";
  const options = agent ? (key === "effort" ? effortChoices(agent) : modeChoices(agent)) : [];
  const items = options.map((o) => ({ id: o.id, label: o.label, detail: o.detail, current: current === o.id, disabled: o.disabled ?? undefined }));
  const title = `${key === "effort" ? "Reasoning effort" : "Execution mode"} for ${paneTitle(pane.paneId)}`;
  const chosen = await pick(items, undefined, { title });
  if (chosen) await changeLaunchSettings(pane, { [key]: chosen.id || null });
}

export function agentControlCommands(): WorkbenchCommand[] {
  const when = () => activeAgentPane() !== undefined;
  const withPane = (run: (pane: PaneTerminal) => Promise<void>) => () => {
    const pane = activeAgentPane();
    return pane ? run(pane) : undefined;
  };
  return [
    { id: "zuvo.agent.switchModel", title: "Switch Model…", category: "Agent", when, run: withPane(pickModel) },
    { id: "zuvo.agent.changeEffort", title: "Change Reasoning Effort…", category: "Agent", when, run: withPane((pane) => pickSetting(pane, "effort")) },
    { id: "zuvo.agent.changeMode", title: "Change Execution Mode…", category: "Agent", when, run: withPane((pane) => pickSetting(pane, "mode")) },
    { id: "zuvo.agent.toggleKestrix", title: "Toggle KESTRIX", category: "Agent", when: () => activeKestrixToggle() !== null, run: () => activeKestrixToggle()?.() },
  ];
}
