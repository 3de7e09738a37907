import type { PluginAction, PluginManifest, PluginRecord, SkillRecord } from "../../src/ipc/types";

// Small plugin and skill records for the plugin tests.

export function manifest(id: string, commands: { id: string; title: string; action: PluginAction }[] = [], extra: Partial<PluginManifest["contributes"]> = {}): PluginManifest {
  return {
    id,
    name: `${id} plugin`,
    version: "1.0.0",
    publisher: null,
    description: null,
    icon: null,
    contributes: { commands: commands.map((c) => ({ category: null, keybinding: null, ...c })), views: [], panes: [], skills: null, ...extra },
  };
}

export const plugin = (m: PluginManifest | null, id = m?.id ?? "broken"): PluginRecord => ({ id, path: `/data/plugins/${id}`, manifest: m, error: m ? null : "zuvoforge-plugin.json: unexpected end" });

export const skill = (name: string, patch: Partial<SkillRecord> = {}): SkillRecord => ({
  name,
  description: "",
  source: "user",
  pluginId: null,
  path: `/data/skills/${name}/SKILL.md`,
  dir: `/data/skills/${name}`,
  body: "Do it.",
  truncated: false,
  files: 0,
  ...patch,
});
