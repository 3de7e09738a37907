import { commands, type WorkbenchCommand } from "../commands/registry";
import { openPane } from "../dock/dock";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { PluginCommandContribution, PluginManifest, PluginRecord } from "../ipc/types";
import type { CallOutcome } from "../ipc/mcpTypes";
import { toolResultSummary } from "../ui/resultParts";
import { openTerminalWith } from "../services/viewActions";
import { confirm } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { firstRoot } from "../workspace/workspaceStore";
import { openPluginPane } from "./openPluginPane";
import { enabledPlugins } from "./pluginStore";

// Plugin commands: each runs its one declared action. A command may run another, so a count of the
// ones running stops a loop of plugins calling each other.

export const NESTING_LIMIT = 5;

type Plugin = PluginRecord & { manifest: PluginManifest };

let running = 0;

async function callTool(plugin: Plugin, command: PluginCommandContribution, action: Extract<PluginCommandContribution["action"], { type: "callTool" }>): Promise<void> {
  const title = command.title;
  try {
    const outcome = (await api.tools.mcpCall({
      server: action.server,
      tool: action.tool,
      arguments: action.arguments ?? {},
      actor: { kind: "plugin", id: plugin.id, command: command.id },
    })) as CallOutcome;
    if (outcome.outcome === "denied" || outcome.outcome === "refused") {
      notify("warning", `${title}: ${outcome.error || "not run"}`);
    } else if (outcome.error) {
      notify("error", `${title}: ${outcome.error}`);
    } else {
      notify(outcome.result?.isError ? "warning" : "success", `${title}: ${toolResultSummary(outcome.result)}`);
    }
  } catch (error) {
    notify("error", `${title}: ${errorMessage(error)}`);
  }
}

// The listing refuses any other cwd; a record that carries one anyway runs nowhere rather than in
// a folder the plugin did not name.
async function runInTerminal(plugin: Plugin, command: PluginCommandContribution, shell: string, cwd: "workspace" | "plugin" | null): Promise<void> {
  if (cwd != null && cwd !== "workspace" && cwd !== "plugin") {
    notify("error", `${command.title}: runInTerminal cwd is "workspace" or "plugin", not ${JSON.stringify(cwd)}.`);
    return;
  }
  const folder = cwd === "plugin" ? plugin.path : firstRoot();
  const where = folder ?? "your user folder";
  const name = plugin.manifest.name;
  const ok = await confirm(`Run a command from ${name}?`, `The plugin ${plugin.id} (${command.title}) wants to run this in a new terminal, in ${where}:\n\n${shell}`, { confirmLabel: "Run" });
  if (ok) openTerminalWith({ cwd: folder, task: shell, title: command.title });
}

/** Runs one plugin command's action, unless five plugin commands are running already. */
export async function runPluginCommand(plugin: Plugin, command: PluginCommandContribution): Promise<void> {
  if (running >= NESTING_LIMIT) {
    notify("warning", `${plugin.manifest.name}: ${command.title} was stopped (commands calling commands more than ${NESTING_LIMIT} deep).`);
    return;
  }
  running += 1;
  try {
    const action = command.action;
    switch (action.type) {
      case "notify":
        notify(action.level ?? "info", action.message);
        break;
      case "openPane":
        openPluginPane(plugin, action.pane);
        break;
      case "openUrl":
        openPane("browser", { url: action.url }, command.title);
        break;
      case "runInTerminal":
        await runInTerminal(plugin, command, action.command, action.cwd);
        break;
      case "callTool":
        await callTool(plugin, command, action);
        break;
      case "command":
        if (!(await commands.runById(action.command))) notify("warning", `${command.title}: the command ${action.command} is not available.`);
        break;
    }
  } finally {
    running -= 1;
  }
}

let registered: string[] = [];

/** Replaces the plugin commands of the last registration with those of the enabled plugins now. */
export function registerPluginCommands(plugins: readonly Plugin[] = enabledPlugins()): void {
  if (registered.length > 0) commands.unregister(registered);
  const list: WorkbenchCommand[] = plugins.flatMap((plugin) =>
    plugin.manifest.contributes.commands.map((command) => ({
      id: command.id,
      title: command.title,
      category: command.category ?? plugin.manifest.name,
      keybinding: command.keybinding ?? undefined,
      run: () => runPluginCommand(plugin, command),
    })),
  );
  registered = list.map((c) => c.id);
  if (list.length > 0) commands.register(list);
}
