import type { AgentInfo, EffortId, ModeId } from "./types";

// The words for launch settings that every launching view shares: permission modes, reasoning
// efforts and model aliases, with the texts that explain what each does for a given agent.

export const MODES: { id: ModeId; label: string; short: string; description: string }[] = [
  { id: "manual", label: "Manual", short: "Manual", description: "Asks before changing files or running commands." },
  { id: "editAuto", label: "Edit automatically", short: "Edit auto", description: "Edits files in the workspace without asking; asks before other commands and anything outside." },
  { id: "plan", label: "Plan", short: "Plan", description: "Investigates and proposes a plan; does not change files." },
  { id: "auto", label: "Auto", short: "Auto", description: "Acts on the agent's own safety checks; asks for what they flag." },
];

export const EFFORTS: { id: EffortId; label: string }[] = [
  { id: "low", label: "Low" },
  { id: "medium", label: "Medium" },
  { id: "high", label: "High" },
  { id: "xhigh", label: "Extra high" },
  { id: "max", label: "Maximum" },
];

export const NO_MODE_LABEL = "Default";
export const NO_EFFORT_LABEL = "Auto";

/** Model aliases offered in the model picker, per agent. */
export const MODEL_ALIASES: Record<string, string[]> = { claude: ["fable", "opus", "sonnet", "haiku"] };

const ENGINE_NOTES: Record<string, Partial<Record<ModeId | "none", string>>> = {
  claude: {
    editAuto: "Claude Code's acceptEdits also runs common file commands (mkdir, rm, mv, cp, sed) without asking.",
    auto: "Claude Code falls back to asking when its auto mode is not available for the account.",
    none: "Claude Code starts in Auto unless its own settings say otherwise.",
  },
  codex: {
    plan: "Codex has no plan mode: the read-only sandbox keeps its commands from writing, and each message asks for a plan, but an escalation it requests can still be approved.",
  },
};

export function modeLabel(mode: string | null | undefined): string {
  return MODES.find((m) => m.id === mode)?.label ?? NO_MODE_LABEL;
}

export function effortLabel(effort: string | null | undefined): string {
  return EFFORTS.find((e) => e.id === effort)?.label ?? NO_EFFORT_LABEL;
}

export interface LaunchOption {
  id: string;
  label: string;
  detail: string;
  disabled: string | null;
}

function hasFlags(args: Record<string, string[] | undefined> | null): boolean {
  return !!args && Object.values(args).some((a) => Array.isArray(a));
}

export function modeOptions(agent: AgentInfo): LaunchOption[] {
  const none = hasFlags(agent.modeArgs) ? null : `${agent.name} has no permission modes ZUVO can set`;
  return MODES.map((m) => ({
    id: m.id,
    label: m.label,
    detail: (agent.modeArgs?.[m.id] ?? []).join(" "),
    disabled: none ?? agent.flagCheck?.modesUnavailable?.[m.id] ?? null,
  }));
}

export function effortOptions(agent: AgentInfo): LaunchOption[] {
  const none = hasFlags(agent.effortArgs) ? null : `${agent.name} has no reasoning-effort setting ZUVO can pass`;
  const args = agent.effortArgs ?? {};
  const same = (a?: string[], b?: string[]) => !!a && !!b && a.join(" ") === b.join(" ");
  return EFFORTS.map((e) => ({
    id: e.id,
    label: e.label,
    detail: (args[e.id] ?? []).join(" ") + (e.id === "max" && same(args.max, args.xhigh) ? ` (the highest level ${agent.name} has)` : ""),
    disabled: none ?? agent.flagCheck?.effortsUnavailable?.[e.id] ?? null,
  }));
}

/**
 * The lists every model, effort and mode chooser offers, the agent's own default first (id ""), so
 * the palette's pickers and the composer's popovers show the same choices.
 */
export function modelChoices(agentId: string | null, name: string): LaunchOption[] {
  return [
    { id: "", label: "Default", detail: "the agent's configured model", disabled: null },
    ...(MODEL_ALIASES[agentId ?? ""] ?? []).map((m) => ({ id: m, label: m, detail: `alias from ${name} --help`, disabled: null })),
  ];
}

export function effortChoices(agent: AgentInfo): LaunchOption[] {
  return [{ id: "", label: NO_EFFORT_LABEL, detail: "the model's default", disabled: null }, ...effortOptions(agent)];
}

export function modeChoices(agent: AgentInfo): LaunchOption[] {
  return [{ id: "", label: "Agent's own default", detail: "no permission flags", disabled: null }, ...modeOptions(agent)];
}

/** What the chosen mode means for this agent, in full sentences. */
export function permissionPolicy(agent: AgentInfo, mode: ModeId | null): string {
  const notes = ENGINE_NOTES[agent.id] ?? {};
  if (mode === null) return [`${agent.name} uses its own configured default. ZUVO passes no permission flags.`, notes.none].filter(Boolean).join(" ");
  if (!hasFlags(agent.modeArgs)) return `${agent.name} has no permission modes ZUVO can set; it follows its own configuration.`;
  const m = MODES.find((x) => x.id === mode)!;
  const flags = (agent.modeArgs?.[mode] ?? []).join(" ");
  const unavailable = agent.flagCheck?.modesUnavailable?.[mode];
  return [
    `${m.label}: ${m.description}`,
    notes[mode],
    `Started with ${flags}; ${agent.name} applies it, and the mode can change inside the session.`,
    mode === "plan" && agent.planNote ? `Messages are prefixed with: "${agent.planNote}"` : undefined,
    unavailable ? `Not available in the installed version: ${unavailable}.` : undefined,
  ]
    .filter(Boolean)
    .join(" ");
}

/** "mode plan, effort high, model default": how a change of launch settings is described. */
export function describeChanges(changes: { mode?: string | null; effort?: string | null; model?: string | null }): string {
  const parts: string[] = [];
  if ("mode" in changes) parts.push(`mode ${changes.mode ?? "default"}`);
  if ("effort" in changes) parts.push(`effort ${changes.effort ?? "auto"}`);
  if ("model" in changes) parts.push(`model ${changes.model || "default"}`);
  return parts.join(", ");
}
