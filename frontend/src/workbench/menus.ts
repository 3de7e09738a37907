import { dockStore } from "../dock/dock";
import { set, setting } from "../settings/useSettings";
import type { MenuItem } from "../ui/contextMenu";
import { updateMenuEntries } from "../updates/updateCommands";
import { THEMES } from "../theme/themes";
import { layoutFlags } from "../workspace/workspace";
import { SESSION_PRESETS } from "../agents/presets";
import { commandMenuEntry } from "../commands/menuEntry";
import { titleMenus } from "./titleMenus";
import { pickIconTheme } from "../extensions/iconThemes";

// The shell's own menu entries; the command registry adds its commands to these menus.

export function colorThemeItems(): MenuItem[] {
  const current = setting<string>("workbench.theme");
  return THEMES.map((t) => ({ label: t.label, checked: t.id === current, run: () => void set("user", "workbench.theme", t.id) }));
}

export function menuBar(): { label: string; items: () => MenuItem[] }[] {
  return titleMenus();
}

/**
 * The "Customize Layout" menu. The preset entries run the preset commands, so they stay disabled
 * until the launcher registers those.
 */
export function layoutMenu(): MenuItem[] {
  const items: MenuItem[] = [
    commandMenuEntry("zuvo.layout.tidy", "Tidy Layout"),
    commandMenuEntry("zuvo.pane.maximize", dockStore.get().maximized ? "Restore Layout" : "Maximize Active Pane"),
    commandMenuEntry("zuvo.pane.reopen", "Reopen Closed Pane"),
  ];
  if (layoutFlags.restoreFailure !== null) items.push(commandMenuEntry("zuvo.layout.discardSaved", "Discard Saved Layout (Could Not Be Restored)"));
  items.push(
    "separator",
    ...SESSION_PRESETS.map((p) => commandMenuEntry(`zuvo.agent.preset.${p.key}`, `Agents: ${p.label} (${p.count})`)),
    "separator",
    commandMenuEntry("zuvo.pane.explorer", "Open Explorer Pane"),
    commandMenuEntry("zuvo.pane.git", "Open Source Control Pane"),
    commandMenuEntry("zuvo.pane.sessions", "Open Sessions Pane"),
    commandMenuEntry("workbench.actions.view.problems", "Open Problems Pane"),
  );
  return items;
}

export function manageMenu(): MenuItem[] {
  return [
    commandMenuEntry("workbench.action.showCommands", "Command Palette…"),
    "separator",
    commandMenuEntry("workbench.action.openSettings", "Settings"),
    commandMenuEntry("workbench.view.extensions", "Extensions"),
    commandMenuEntry("workbench.action.openGlobalKeybindings", "Keyboard Shortcuts"),
    "separator",
    { label: "Themes", submenu: [{ label: "Color Theme", submenu: colorThemeItems() }, { label: "File Icon Theme", run: () => void pickIconTheme() }] },
    ...updateMenuEntries(),
  ];
}
