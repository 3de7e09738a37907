import type { PluginRecord, SkillRecord } from "../ipc/types";
import { copyText } from "../ui/clipboard";
import type { MenuItem } from "../ui/contextMenu";
import { ui } from "../ui/useUi";
import { openPluginPane } from "./openPluginPane";
import { openPluginDetails, openSkillDetails, removeSkill, setPluginEnabled, uninstallPlugin } from "./pluginFlows";
import { isPluginDisabled, pluginViewKey } from "./pluginStore";

// The "More actions" and context menus of a plugin and of a skill.

export function pluginMenu(plugin: PluginRecord): MenuItem[] {
  const items: MenuItem[] = [];
  const manifest = plugin.manifest;
  if (manifest) {
    const disabled = isPluginDisabled(plugin.id);
    items.push({ label: disabled ? "Enable" : "Disable", run: () => void setPluginEnabled(plugin, disabled) }, "separator");
    const panes = manifest.contributes.panes.map((pane): MenuItem => ({ label: `Open ${pane.title}`, disabled, run: () => openPluginPane({ ...plugin, manifest }, pane.id) }));
    const views = manifest.contributes.views.map((view): MenuItem => ({ label: `Show ${view.title} View`, disabled, run: () => ui.showSidebarView(pluginViewKey(plugin.id, view.id)) }));
    items.push(...panes, ...views);
    if (panes.length + views.length > 0) items.push("separator");
  }
  items.push(
    { label: "Show Details", run: () => openPluginDetails(plugin) },
    { label: "Copy Path", run: () => void copyText(plugin.path, "Path") },
    "separator",
    { label: "Uninstall…", danger: true, run: () => void uninstallPlugin(plugin) },
  );
  return items;
}

export function skillMenu(skill: SkillRecord): MenuItem[] {
  const items: MenuItem[] = [
    { label: "Show Details", run: () => openSkillDetails(skill) },
    { label: "Copy Path of SKILL.md", run: () => void copyText(skill.path, "Path") },
  ];
  if (skill.source === "user") items.push("separator", { label: "Remove Skill…", danger: true, run: () => void removeSkill(skill) });
  return items;
}
