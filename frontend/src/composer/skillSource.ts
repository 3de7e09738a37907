import type { ComposerAction } from "./actionsMenu";
import type { ChipContent, ContextChip } from "./contextChips";

// The skills the composers offer. Plugins own them and hand them in at install; without that
// hand-over the composers offer none.

export interface ComposerSkill {
  name: string;
  /** The description, else where the skill comes from. */
  hint: string;
  /** The text that asks the agent to follow the skill. */
  text: string;
}

export interface SkillSource {
  list: () => ComposerSkill[];
  addFromFolder: () => unknown;
}

let source: SkillSource | null = null;

export function setSkillSource(next: SkillSource | null): void {
  source = next;
}

export function composerSkills(): ComposerSkill[] {
  return source?.list() ?? [];
}

const skillLabel = (name: string) => `Skill: ${name}`;

/** "/<name>" for each skill, adding its chip once, and the install from a folder. */
export function skillActions(chips: readonly ContextChip[], addChip: (chip: ChipContent) => void): ComposerAction[] {
  if (!source) return [];
  const add = source.addFromFolder;
  const attached = new Set(chips.filter((c) => c.kind === "skill").map((c) => c.label));
  return [
    ...composerSkills().map((skill): ComposerAction => ({
      id: `skill:${skill.name}`,
      category: "Skills",
      label: `/${skill.name}`,
      hint: skill.hint,
      disabled: attached.has(skillLabel(skill.name)) ? "Already attached" : null,
      run: () => addChip({ kind: "skill", label: skillLabel(skill.name), text: skill.text }),
    })),
    { id: "add-skill", category: "Skills", label: "Add a skill from a folder…", hint: "a folder with a SKILL.md", run: () => add() },
  ];
}

/**
 * A chat message that starts with "/<skill name>": the rest of the text, then the skill's text.
 * Null when the first word names no skill.
 */
export function withSkillText(text: string): string | null {
  const match = /^\/(\S+)(?:\s+([\s\S]*))?$/.exec(text.trim());
  if (!match) return null;
  const skill = composerSkills().find((s) => s.name === match[1]);
  if (!skill) return null;
  return [(match[2] ?? "").trim(), skill.text].filter((part) => part !== "").join("\n\n");
}
