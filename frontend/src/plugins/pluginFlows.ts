import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { openDialog } from "../ipc/framework";
import type { PluginRecord, SkillRecord } from "../ipc/types";
import { setDisabled } from "../settings/prefs";
import { confirm } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { openDetailsPane } from "./openDetails";
import { contributionsText, pluginName } from "./pluginText";
import { pluginExtensionId, refreshPlugins, skillDetailsId, skillsOfPlugin } from "./pluginStore";

// What the user does with plugins and skills: install, uninstall, enable, add, remove, reveal.

const single = (chosen: string | string[] | null) => (Array.isArray(chosen) ? (chosen[0] ?? null) : chosen);

export async function installPluginFromFolder(): Promise<void> {
  const folder = single(await openDialog({ title: "Install Plugin from Folder (the folder with zuvoforge-plugin.json)", directory: true }));
  if (!folder) return;
  let record: PluginRecord;
  try {
    record = (await api.plugins.pluginInstall({ path: folder })) as PluginRecord;
  } catch (error) {
    notify("error", `Could not install the plugin: ${errorMessage(error)}`);
    return;
  }
  await refreshPlugins();
  notify("success", `Installed ${pluginName(record)}: ${contributionsText(record.manifest, skillsOfPlugin(record.id).length)}.`);
}

export async function uninstallPlugin(plugin: PluginRecord): Promise<void> {
  const name = pluginName(plugin);
  const ok = await confirm(`Uninstall ${name}?`, `Its commands, views, panes and skills go away, and its folder is deleted:\n${plugin.path}`, { confirmLabel: "Uninstall", danger: true });
  if (!ok) return;
  try {
    await api.plugins.pluginUninstall({ id: plugin.id });
  } catch (error) {
    notify("error", errorMessage(error));
    return;
  }
  await refreshPlugins();
  notify("success", `Uninstalled ${name}.`);
}

export function setPluginEnabled(plugin: PluginRecord, enabled: boolean): Promise<void> {
  return setDisabled(pluginExtensionId(plugin.id), !enabled);
}

export async function addSkillFromFolder(): Promise<void> {
  const folder = single(await openDialog({ title: "Add Skill from Folder (the folder with SKILL.md)", directory: true }));
  if (!folder) return;
  let skill: SkillRecord;
  try {
    skill = (await api.plugins.skillInstall({ path: folder })) as SkillRecord;
  } catch (error) {
    notify("error", `Could not add the skill: ${errorMessage(error)}`);
    return;
  }
  await refreshPlugins();
  notify("success", `Added the skill ${skill.name}. Use it from a composer's actions (Skills) or by typing /${skill.name} in a chat.`);
}

export async function removeSkill(skill: SkillRecord): Promise<void> {
  const ok = await confirm(`Remove the skill ${skill.name}?`, `Its folder is deleted:\n${skill.dir}`, { confirmLabel: "Remove", danger: true });
  if (!ok) return;
  try {
    await api.plugins.skillRemove({ dir: skill.dir });
  } catch (error) {
    notify("error", errorMessage(error));
    return;
  }
  await refreshPlugins();
}

export async function revealSkillsFolder(): Promise<void> {
  try {
    await api.plugins.skillsReveal();
  } catch (error) {
    notify("error", errorMessage(error));
  }
}

export function openPluginDetails(plugin: Pick<PluginRecord, "id" | "manifest">): void {
  openDetailsPane(pluginExtensionId(plugin.id), `Plugin: ${plugin.manifest?.name || plugin.id}`);
}

export function openSkillDetails(skill: SkillRecord): void {
  openDetailsPane(skillDetailsId(skill), `Skill: ${skill.name}`);
}
