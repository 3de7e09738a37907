import { versionText } from "../services/installedAgents";
import { launchAgents } from "../agents/launchAgents";
import { quickLaunch } from "../services/agentLauncher";
import type { AgentInfo } from "../sessions/types";
import type { MenuItem } from "../ui/contextMenu";
import { ui } from "../ui/useUi";
import { firstRoot } from "../workspace/workspaceStore";

// The shell's menus that list agents: the title bar's "New Agent" and the activity bar's Accounts.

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

/** The Accounts menu: GitHub's entries, then each agent that can start, with whether it is signed in, opened in its terminal. */
export function accountsMenu(installed: readonly AgentInfo[], github: readonly MenuItem[] = []): MenuItem[] {
  const agents: MenuItem[] = installed.map((a) => ({
    label: `${a.name}: ${SIGN_IN[a.auth] ?? SIGN_IN.unknown}`,
    submenu: [
      {
        label: a.auth === "found" ? "Open in a Terminal" : "Sign In in a Terminal",
        run: () => void launchAgents([{ agentId: a.id, name: a.name, cwd: firstRoot(), view: "terminal" }]),
      },
    ],
  }));
  if (github.length === 0 && agents.length === 0) return [{ label: "No accounts: ZUVOFORGE needs none here", disabled: true }];
  return github.length > 0 && agents.length > 0 ? [...github, "separator", ...agents] : [...github, ...agents];
}
