import { formatBytes } from "../base/format";
import type { LaunchRequest, Teammate } from "./launchRequest";
import type { LaunchSlot } from "./presets";
import { memberLabel, objectiveRefusal, teamObjectiveMessage, type TeamMember } from "./teamObjective";

// What the launcher will start: the requests built from its slots, and the summary it shows.

/** What the launcher needs to know of a detected agent. */
export interface LaunchableAgent {
  id: string;
  name: string;
  auth: string;
  resumeSupported: boolean;
  acceptsPrompt: boolean;
}

export interface LaunchPlanInput {
  slots: readonly LaunchSlot[];
  /** The installed agents only. */
  agents: readonly LaunchableAgent[];
  teammates: readonly Teammate[];
  objective: string;
  root: string | null;
  /** Set when each agent gets a git worktree of its own: the commit they start from, as far as known. */
  worktrees?: WorktreeBase | null;
}

/** The branch and commit the worktrees of a launch are made from (null until the check answered). */
export interface WorktreeBase {
  branch: string | null;
  head: string | null;
}

interface ResolvedSlot {
  slotIndex: number;
  agent: LaunchableAgent;
  teammate: Teammate | null;
  member: TeamMember;
  resume: boolean;
}

/** The slots that have an installed engine, with who they are. */
function resolveSlots(input: LaunchPlanInput): ResolvedSlot[] {
  const resolved: ResolvedSlot[] = [];
  input.slots.forEach((slot, slotIndex) => {
    const teammate = slot.profileId ? (input.teammates.find((t) => t.id === slot.profileId) ?? null) : null;
    if (slot.profileId && !teammate) return;
    const agent = input.agents.find((a) => a.id === (teammate ? teammate.engine : slot.agentId));
    if (!agent) return;
    const member = teammate ? { name: teammate.name, role: teammate.role, engineName: agent.name } : { name: agent.name, role: slot.role, engineName: agent.name };
    resolved.push({ slotIndex, agent, teammate, member, resume: slot.resume && agent.resumeSupported });
  });
  return resolved;
}

export function launchRequests(input: LaunchPlanInput): LaunchRequest[] {
  const resolved = resolveSlots(input);
  const objective = input.objective.trim();
  const members = resolved.map((r) => r.member);
  return resolved.map((r, index) => {
    const takesObjective = objective !== "" && objectiveRefusal(r.agent, r.resume) === null;
    return {
      agentId: r.agent.id,
      name: r.member.name,
      role: r.member.role.trim() || null,
      profileId: r.teammate?.id ?? null,
      cwd: input.root,
      resume: r.resume,
      task: takesObjective ? teamObjectiveMessage(objective, members, index, Boolean(input.worktrees)) : null,
    };
  });
}

export interface SummaryLine {
  text: string;
  warn?: boolean;
}

export function launchSummary(input: LaunchPlanInput, freeMemoryBytes: number | null): SummaryLine[] {
  const resolved = resolveSlots(input);
  if (resolved.length === 0) return [];
  const objective = input.objective.trim();
  const counts = new Map<string, number>();
  for (const r of resolved) counts.set(r.agent.name, (counts.get(r.agent.name) ?? 0) + 1);
  const n = resolved.length;
  const lines: SummaryLine[] = [];
  const engines = [...counts].map(([name, count]) => `${name} × ${count}`).join(", ");
  lines.push({ text: `${n} ${n === 1 ? "agent" : "agents"}: ${engines}${n > 1 && objective ? " · one shared objective" : ""}` });
  const teammateFolder = resolved.some((r) => r.teammate && r.teammate.folder.trim() !== "");
  const folder = input.root ?? "your home folder (no folder open)";
  lines.push({ text: `Working folder: ${folder}${teammateFolder ? " (teammates start in their own folder inside it)" : ""}` });
  if (input.worktrees) lines.push({ text: worktreeIsolationText(input.worktrees) });
  else if (n > 1) lines.push({ text: "All agents work in the same checkout at the same time: they can change and overwrite the same files.", warn: true });
  else if (input.root !== null) lines.push({ text: "The agent works in the open folder directly." });
  if (objective) {
    for (const r of resolved) {
      const reason = objectiveRefusal(r.agent, r.resume);
      if (reason) lines.push({ text: `Agent ${r.slotIndex + 1} (${memberLabel(r.member)}) ${reason}; it starts without the objective.`, warn: true });
    }
  }
  lines.push({ text: "Each agent is a separate CLI process using the account it is signed in with; any usage is billed by that provider. Permissions are the agent's own — it will ask for approval according to its settings." });
  if (freeMemoryBytes !== null) lines.push({ text: `Free memory now: ${formatBytes(freeMemoryBytes)}. Per-agent CPU and memory appear in Activity once running.` });
  if (resolved.some((r) => r.agent.auth === "notFound")) lines.push({ text: "Some selected agents show no saved sign-in; they will ask you to log in inside their pane.", warn: true });
  return lines;
}

/** What worktree mode means for the agents, naming the commit they start from once it is known. */
export function worktreeIsolationText(base: WorktreeBase): string {
  const head = base.head?.slice(0, 7);
  const from = head ? (base.branch ? ` (${base.branch} @ ${head})` : ` (commit ${head})`) : "";
  return `Each agent works in its own git worktree, a copy of the last commit${from}, on its own branch under ZUVOFORGE's data folder. Collect, check and integrate their changes in the Review pane; your checkout is not changed.`;
}

/** The launch button's text. */
export function launchButtonLabel(count: number): string {
  return count === 0 ? "Launch" : `Launch ${count} ${count === 1 ? "agent" : "agents"}`;
}

export function canLaunch(input: LaunchPlanInput): boolean {
  return resolveSlots(input).length > 0;
}
