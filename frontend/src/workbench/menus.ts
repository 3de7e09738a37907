import { hasClosedPanes, reopenClosedPane, resetDockLayout, tidyLayout, toggleMaximize, dockStore } from "../dock/dock";
import { set, setting } from "../settings/useSettings";
import type { MenuItem } from "../ui/contextMenu";
import { THEMES } from "../theme/themes";
import { discardSavedLayout, layoutFlags } from "../workspace/workspace";
import { commandMenuEntry } from "../commands/menuEntry";
import { titleMenus } from "../commands/titleMenus";

// The shell's own menu entries; the command registry adds its commands to these menus.

export function colorThemeItems(): MenuItem[] {
  const current = setting<string>("workbench.theme");
  return THEMES.map((t) => ({ label: t.label, checked: t.id === current, run: () => void set("user", "workbench.theme", t.id) }));
}

export function menuBar(): { label: string; items: () => MenuItem[] }[] {
  return titleMenus();
}

export function layoutMenu(): MenuItem[] {
  const items: MenuItem[] = [
    { label: "Tidy Layout", run: tidyLayout },
    dockStore.get().maximized ? { label: "Restore Layout", run: toggleMaximize } : { label: "Maximize Active Pane", run: toggleMaximize },
    { label: "Reopen Closed Pane", disabled: !hasClosedPanes(), run: () => void reopenClosedPane() },
  ];
  if (layoutFlags.restoreFailure !== null) items.push({ label: "Discard Saved Layout (Could Not Be Restored)", run: () => void discardSavedLayout() });
  items.push(
    commandMenuEntry("zuvo.pane.explorer", "Open Explorer Pane"),
    commandMenuEntry("zuvo.pane.git", "Open Source Control Pane"),
    commandMenuEntry("zuvo.pane.sessions", "Open Sessions Pane"),
    commandMenuEntry("workbench.actions.view.problems", "Open Problems Pane"),
    "separator",
    { label: "Reset Layout", run: resetDockLayout },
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
    { label: "Themes", submenu: [{ label: "Color Theme", submenu: colorThemeItems() }, { label: "File Icon Theme", disabled: true }] },
  ];
}
