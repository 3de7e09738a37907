import type { WorkbenchCommand } from "../commands/registry";
import { openToolPane } from "../dock/openToolPane";
import { ui } from "../ui/useUi";
import { firstRoot } from "../workspace/workspaceStore";
import { currentInstalledAgents } from "../services/installedAgents";
import { launchAgents } from "./launchAgents";
import { openTeammateEditor } from "./teamEditorStore";
import { presetCommandTitle, SESSION_PRESETS, SWARM_COUNT } from "./presets";

// The launcher's commands: the dialog, its presets, one "New <agent> Agent" per catalogue agent, and
// the sessions pane.

export const CATALOGUE_AGENTS: readonly { id: string; name: string }[] = [
  { id: "claude", name: "Claude Code" },
  { id: "codex", name: "Codex CLI" },
  { id: "gemini", name: "Gemini CLI" },
  { id: "cursor-agent", name: "Cursor Agent" },
  { id: "opencode", name: "OpenCode" },
  { id: "copilot", name: "GitHub Copilot CLI" },
  { id: "aider", name: "Aider" },
];

export function agentCommands(): WorkbenchCommand[] {
  return [
    { id: "zuvo.agent.launch", title: "Launch Agents…", category: "Agents", keybinding: "ctrl+shift+a", run: () => ui.openLauncher() },
    { id: "zuvo.agent.swarm", title: "Swarm: Agents on One Objective…", category: "Agents", run: () => ui.openLauncher(SWARM_COUNT, true) },
    ...SESSION_PRESETS.map((p) => ({ id: `zuvo.agent.preset.${p.key}`, title: presetCommandTitle(p), category: "Agents", run: () => ui.openLauncher(p.count) })),
    ...CATALOGUE_AGENTS.map((agent) => ({
      id: `zuvo.agent.launch.${agent.id}`,
      title: `New ${agent.name} Agent`,
      category: "Agents",
      when: () => currentInstalledAgents().some((a) => a.id === agent.id),
      run: () => launchAgents([{ agentId: agent.id, name: agent.name, cwd: firstRoot() }]),
    })),
    { id: "zuvo.team.new", title: "New Teammate…", category: "Agents", run: () => openTeammateEditor() },
    { id: "zuvo.pane.sessions", title: "Open Sessions Pane", category: "View", run: () => openToolPane("sessions", "Sessions") },
    { id: "zuvo.agent.review", title: "Review Agent Worktrees", category: "Agents", run: () => openToolPane("review", "Review") },
  ];
}
