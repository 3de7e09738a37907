import { commands } from "../commands/registry";
import { once } from "../base/once";
import { taskCommands } from "./taskCommands";

// The workbench installs the task commands once, after its own table.
export const installTasks = once((): void => {
  commands.register(taskCommands());
});
