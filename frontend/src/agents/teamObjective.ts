// The first message every agent of a launch gets when the launcher is given a shared objective.

export const OBJECTIVE_LIMIT = 6000;

export interface TeamMember {
  /** The teammate's or the engine's name. */
  name: string;
  role: string;
  engineName: string;
}

/** "{name} — {role} ({engine})": the role when there is one, the engine when its name differs. */
export function memberLabel(member: TeamMember): string {
  const role = member.role.trim();
  let label = role ? `${member.name} — ${role}` : member.name;
  if (member.engineName !== member.name) label += ` (${member.engineName})`;
  return label;
}

const SHARED = {
  where: " in the same folder",
  focus: "The other agents may change files at the same time, so keep your changes focused and say which files you touched.",
};
// In worktrees nobody changes another agent's files: the branches meet only in the Review pane.
const ISOLATED = {
  where: ", each in its own git worktree and branch",
  focus: "Your changes stay on your own branch until they are collected, checked and brought together with the others' in the Review pane, so keep them focused and say which files you touched.",
};

/**
 * The message for the member at `index`; a single agent gets the objective alone. `isolated`: each
 * agent works in a worktree of its own rather than in the shared checkout.
 */
export function teamObjectiveMessage(objective: string, members: readonly TeamMember[], index: number, isolated = false): string {
  if (members.length <= 1) return objective;
  const self = members[index];
  const role = self.role.trim();
  const { where, focus } = isolated ? ISOLATED : SHARED;
  const lines = [
    "Team objective:",
    objective,
    "",
    `You are ${memberLabel(self)}, one of ${members.length} agents working on this objective at the same time${where}:`,
    ...members.map((m, i) => `- ${memberLabel(m)}${i === index ? " (you)" : ""}`),
    "",
    role ? `Work on the part of the objective that fits your role (${role}). ${focus}` : focus,
  ];
  return lines.join("\n");
}

/** Why an agent starts without the objective, or null when it takes it. */
export function objectiveRefusal(agent: { acceptsPrompt: boolean }, resume: boolean): string | null {
  if (resume) return "resumes a conversation";
  if (!agent.acceptsPrompt) return "cannot take a first message";
  return null;
}
