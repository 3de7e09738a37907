import { once } from "../base/once";
import { commands } from "../commands/registry";
import { lazyPane } from "../dock/lazyPane";
import { registerPaneContent } from "../dock/paneTypes";
import { setSkillSource } from "../composer/skillSource";
import { listen } from "../ipc/events";
import { extensionsStore } from "../settings/prefs";
import { registerExtensionDetails, registerExtensionsSection } from "../services/extensions/sections";
import { onTrustChanged } from "../workspace/trust";
import { workspaceStore } from "../workspace/workspaceStore";
import { PluginDetails } from "./PluginDetails";
import { PluginsSection, pluginsMatch } from "./PluginsSection";
import { SkillDetails } from "./SkillDetails";
import { SkillsSection, skillScope, skillsMatch } from "./SkillsSection";
import { registerPluginCommands } from "./pluginCommands";
import { addSkillFromFolder, installPluginFromFolder, revealSkillsFolder } from "./pluginFlows";
import { enabledSkills, pluginsStore, refreshPlugins } from "./pluginStore";
import { skillMessageText } from "./pluginText";

// Wires plugins and skills into the workbench: their commands, pane, Extensions sections and details.

export const installPlugins = once((): void => {
  registerPaneContent("plugin", lazyPane(() => import("./PluginPane")));
  registerExtensionsSection({ id: "plugins", order: 30, component: PluginsSection, matches: pluginsMatch });
  registerExtensionsSection({ id: "skills", order: 40, component: SkillsSection, matches: skillsMatch });
  registerExtensionDetails("plugin:", PluginDetails);
  registerExtensionDetails("skill:", SkillDetails);
  setSkillSource({
    list: () => enabledSkills().map((skill) => ({ name: skill.name, hint: skill.description || skillScope(skill), text: skillMessageText(skill) })),
    addFromFolder: addSkillFromFolder,
  });
  commands.register([
    { id: "zuvo.plugins.install", title: "Install Plugin from Folder…", category: "Plugins", run: () => installPluginFromFolder() },
    { id: "zuvo.skills.add", title: "Add Skill from Folder…", category: "Skills", run: () => addSkillFromFolder() },
    { id: "zuvo.skills.openFolder", title: "Open Skills Folder", category: "Skills", run: () => revealSkillsFolder() },
  ]);
});

let started = false;

/** Once, by the shell: the first listing, then the subscriptions that keep it and the commands current. */
export function startPlugins(): void {
  if (started) return;
  started = true;
  let plugins = pluginsStore.get().plugins;
  let disabled = extensionsStore.get().disabled;
  pluginsStore.subscribe(() => {
    if (pluginsStore.get().plugins === plugins) return;
    plugins = pluginsStore.get().plugins;
    registerPluginCommands();
  });
  extensionsStore.subscribe(() => {
    if (extensionsStore.get().disabled === disabled) return;
    disabled = extensionsStore.get().disabled;
    registerPluginCommands();
  });
  let root = workspaceStore.get().info?.roots[0] ?? null;
  workspaceStore.subscribe(() => {
    const now = workspaceStore.get().info?.roots[0] ?? null;
    if (now === root) return;
    root = now;
    void refreshPlugins();
  });
  onTrustChanged(() => void refreshPlugins());
  void listen("plugins-changed", () => void refreshPlugins());
  void refreshPlugins();
}
