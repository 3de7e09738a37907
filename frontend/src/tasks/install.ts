import { commands } from "../commands/registry";
import { once } from "../base/once";
import { registerPaneContent } from "../dock/paneTypes";
import { PtyPane } from "./PtyPane";
import { taskCommands } from "./taskCommands";

// The workbench installs the task commands and the pseudoterminal pane once, after its own table.
export const installTasks = once((): void => {
  commands.register(taskCommands());
  registerPaneContent("pty", PtyPane);
});
