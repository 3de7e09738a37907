import { hasClosedPanes, reopenClosedPane, resetDockLayout, tidyLayout, toggleMaximize, togglePanel, dockStore } from "../dock/dock";
import { set, setting } from "../settings/useSettings";
import type { MenuItem } from "../ui/contextMenu";
import { ui } from "../ui/useUi";
import { THEMES } from "../theme/themes";
import { closeWorkspace, discardSavedLayout, layoutFlags, pickAndOpenFolder } from "../workspace/workspace";
import { manageTrust } from "../workspace/trust";
import { workspaceStore } from "../workspace/workspaceStore";
import { appWindow } from "../ipc/framework";

// The shell's own menu entries; the command registry adds its commands to these menus.

export function colorThemeItems(): MenuItem[] {
  const current = setting<string>("workbench.theme");
  return THEMES.map((t) => ({ label: t.label, checked: t.id === current, run: () => void set("user", "workbench.theme", t.id) }));
}

export function menuBar(): { label: string; items: () => MenuItem[] }[] {
  const hasFolder = () => workspaceStore.get().info !== null;
  return [
    {
      label: "File",
      items: () => [
        { label: "Open Folder…", shortcut: "ctrl+k ctrl+o", run: () => void pickAndOpenFolder() },
        { label: "Close Folder", disabled: !hasFolder(), run: () => void closeWorkspace() },
        "separator",
        { label: "Exit", run: () => void appWindow.close() },
      ],
    },
    { label: "Edit", items: () => [{ label: "Undo", disabled: true }, { label: "Redo", disabled: true }] },
    { label: "Selection", items: () => [{ label: "Select All", run: () => document.execCommand("selectAll") }] },
    {
      label: "View",
      items: () => [
        { label: "Toggle Primary Side Bar", run: () => ui.toggleSidebar() },
        { label: "Toggle Secondary Side Bar", run: () => ui.toggleRightDock() },
        { label: "Toggle Panel", run: () => void togglePanel() },
        "separator",
        { label: "Color Theme", submenu: colorThemeItems() },
      ],
    },
    { label: "Go", items: () => [{ label: "Explorer", run: () => ui.showSidebarView("explorer") }] },
    { label: "Run", items: () => [{ label: "Run and Debug", run: () => ui.showSidebarView("debug") }] },
    { label: "Agents", items: () => [{ label: "Team", run: () => ui.showSidebarView("team") }] },
    { label: "Terminal", items: () => [{ label: "Toggle Panel", run: () => void togglePanel() }] },
    {
      label: "Help",
      items: () => [{ label: "Workspace: Manage Trust", disabled: !hasFolder(), run: () => void manageTrust() }],
    },
  ];
}

export function layoutMenu(): MenuItem[] {
  const items: MenuItem[] = [
    { label: "Tidy Layout", run: tidyLayout },
    dockStore.get().maximized ? { label: "Restore Layout", run: toggleMaximize } : { label: "Maximize Active Pane", run: toggleMaximize },
    { label: "Reopen Closed Pane", disabled: !hasClosedPanes(), run: () => void reopenClosedPane() },
  ];
  if (layoutFlags.restoreFailure !== null) items.push({ label: "Discard Saved Layout (Could Not Be Restored)", run: () => void discardSavedLayout() });
  items.push("separator", { label: "Reset Layout", run: resetDockLayout });
  return items;
}

export function manageMenu(): MenuItem[] {
  return [
    { label: "Command Palette…", run: () => ui.openPalette("commands") },
    "separator",
    { label: "Settings", disabled: true },
    { label: "Extensions", run: () => ui.showSidebarView("extensions") },
    { label: "Keyboard Shortcuts", disabled: true },
    "separator",
    { label: "Themes", submenu: [{ label: "Color Theme", submenu: colorThemeItems() }, { label: "File Icon Theme", disabled: true }] },
  ];
}
