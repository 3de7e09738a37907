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

const FOCUS = "The other agents may change files at the same time, so keep your changes focused and say which files you touched.";

/** The message for the member at `index`; a single agent gets the objective alone. */
export function teamObjectiveMessage(objective: string, members: readonly TeamMember[], index: number): string {
  if (members.length <= 1) return objective;
  const self = members[index];
  const role = self.role.trim();
  const lines = [
    "Team objective:",
    objective,
    "",
    `You are ${memberLabel(self)}, one of ${members.length} agents working on this objective at the same time in the same folder:`,
    ...members.map((m, i) => `- ${memberLabel(m)}${i === index ? " (you)" : ""}`),
    "",
    role ? `Work on the part of the objective that fits your role (${role}). ${FOCUS}` : FOCUS,
  ];
  return lines.join("\n");
}

/** Why an agent starts without the objective, or null when it takes it. */
export function objectiveRefusal(agent: { acceptsPrompt: boolean }, resume: boolean): string | null {
  if (resume) return "resumes a conversation";
  if (!agent.acceptsPrompt) return "cannot take a first message";
  return null;
}
