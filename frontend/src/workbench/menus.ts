import { dockStore } from "../dock/dock";
import { set, setting } from "../settings/useSettings";
import type { MenuItem } from "../ui/contextMenu";
import { THEMES } from "../theme/themes";
import { layoutFlags } from "../workspace/workspace";
import { SESSION_PRESETS } from "../agents/presets";
import { commandMenuEntry } from "../commands/menuEntry";
import { titleMenus } from "../commands/titleMenus";
import { versionText } from "../agents/installedAgents";
import { launchAgents, quickLaunch } from "../agents/launchAgents";
import type { AgentInfo } from "../sessions/types";
import { ui } from "../ui/useUi";
import { firstRoot } from "../workspace/workspaceStore";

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
    { label: "Themes", submenu: [{ label: "Color Theme", submenu: colorThemeItems() }, { label: "File Icon Theme", disabled: true }] },
  ];
}

/**
 * The title bar's "New Agent" menu: one entry per agent that can start (null: detection has not
 * answered yet), then the launcher with its presets.
 */
export function newAgentMenu(installed: readonly AgentInfo[] | null): MenuItem[] {
  const agents: MenuItem[] =
    installed === null
      ? [{ label: "Detecting agents…", disabled: true }]
      : installed.length === 0
        ? [{ label: "No CLI agents detected", disabled: true }]
        : installed.map((a) => ({ label: `${a.name}  ·  ${versionText(a.version)}`, run: () => void quickLaunch(a) }));
  return [...agents, "separator", { label: "Launch preset… (Solo / Pair / Trio / Workbench)", run: () => ui.openLauncher() }];
}

const SIGN_IN: Record<AgentInfo["auth"], string> = { found: "signed in", notFound: "not signed in", unknown: "sign-in not known" };

/** The Accounts menu: each agent that can start, with whether it is signed in, opened in its terminal. */
export function accountsMenu(installed: readonly AgentInfo[]): MenuItem[] {
  if (installed.length === 0) return [{ label: "No accounts: ZUVOFORGE needs none here", disabled: true }];
  return installed.map((a) => ({
    label: `${a.name}: ${SIGN_IN[a.auth] ?? SIGN_IN.unknown}`,
    submenu: [
      {
        label: a.auth === "found" ? "Open in a Terminal" : "Sign In in a Terminal",
        run: () => void launchAgents([{ agentId: a.id, name: a.name, cwd: firstRoot(), view: "terminal" }]),
      },
    ],
  }));
}
