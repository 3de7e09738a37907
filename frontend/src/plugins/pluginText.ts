import type { PluginAction, PluginManifest, PluginRecord, SkillRecord, SkillSource } from "../ipc/types";

// The words the plugin views and flows show, and the text that hands a skill to an agent.

/** A skill body longer than this goes by the path of its SKILL.md instead of inline. */
export const SKILL_INLINE_LIMIT = 6000;

export function pluginName(plugin: PluginRecord): string {
  return plugin.manifest?.name || plugin.id;
}

export function scopeLabel(skill: Pick<SkillRecord, "source" | "pluginId">, pluginNameOf: (id: string) => string | undefined = () => undefined): string {
  const labels: Record<SkillSource, string> = { user: "Your skills", workspace: "This folder", plugin: "" };
  if (skill.source !== "plugin") return labels[skill.source];
  return `Plugin ${(skill.pluginId && pluginNameOf(skill.pluginId)) || skill.pluginId || ""}`;
}

const counted = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

/** "2 commands, 1 pane" for the non-zero contributions, else "no contributions". */
export function contributionsText(manifest: PluginManifest | null, skills: number): string {
  const parts = [
    [manifest?.contributes.commands.length ?? 0, "command"],
    [manifest?.contributes.views.length ?? 0, "view"],
    [manifest?.contributes.panes.length ?? 0, "pane"],
    [skills, "skill"],
  ] as const;
  const shown = parts.filter(([n]) => n > 0).map(([n, word]) => counted(n, word));
  return shown.length === 0 ? "no contributions" : shown.join(", ");
}

/** What an action does, in words, for the details page. */
export function actionText(action: PluginAction): string {
  switch (action.type) {
    case "notify":
      return `Shows “${action.message}”`;
    case "openPane":
      return `Opens the pane ${action.pane}`;
    case "openUrl":
      return `Opens ${action.url} in a browser pane`;
    case "runInTerminal":
      return `Runs “${action.command}” in a new terminal (asks first)`;
    case "callTool":
      return `Calls the MCP tool ${action.tool} of ${action.server} (through the permission rules)`;
    case "command":
      return `Runs the command ${action.command}`;
  }
}

/** A fence one backtick longer than the longest run in `body`, and never shorter than three. */
export function fenceFor(body: string): string {
  let longest = 0;
  for (const run of body.match(/`+/g) ?? []) longest = Math.max(longest, run.length);
  return "`".repeat(Math.max(3, longest + 1));
}

/** The message that asks an agent to follow a skill: inline instructions, or a pointer when long. */
export function skillMessageText(skill: Pick<SkillRecord, "name" | "description" | "path" | "dir" | "body" | "truncated" | "files">): string {
  const description = skill.description.trim() === "" ? "" : ` (${skill.description.trim().replace(/\s+/gu, " ")})`;
  const files = skill.files > 0 ? ` The files it mentions are in ${skill.dir}.` : "";
  const head = `Use the skill "${skill.name}"${description}`;
  // Characters as code points, the way the limit reads.
  if (skill.truncated || [...skill.body].length > SKILL_INLINE_LIMIT) {
    return `${head} for this. Read its instructions in ${skill.path} before you start.${files}`;
  }
  const body = skill.body.trim();
  const fence = fenceFor(body);
  const lines = [`${head} for this. Its instructions:`];
  if (files !== "") lines.push(files.slice(1));
  lines.push(`${fence}markdown`, body, fence);
  return lines.join("\n");
}
