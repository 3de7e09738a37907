import { commands } from "../commands/registry";
import { once } from "../base/once";
import { registerPaneContent } from "../dock/paneTypes";
import { registerTaskRuns } from "../services/tasks/taskRuns";
import { PtyPane } from "./PtyPane";
import { taskCommands } from "./taskCommands";
import { allTasks, runTask } from "./tasksService";
import { liveVariableContext } from "./variableContext";

// The workbench installs the task commands, the pseudoterminal pane and the task runs debugging
// uses once, after its own table.
export const installTasks = once((): void => {
  commands.register(taskCommands());
  registerPaneContent("pty", PtyPane);
  registerTaskRuns({ allTasks: () => allTasks(), runTask, variableContext: (inputs) => liveVariableContext(inputs) });
});
