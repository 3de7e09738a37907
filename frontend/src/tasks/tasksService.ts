import { trustStore } from "../workspace/trust";
import { firstRoot } from "../workspace/workspaceStore";
import { choose } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { TaskRunner, type Outcome, type RunOptions } from "./runner";
import { findRun, liveRun, type TaskRun } from "./runsStore";
import { createTerminalStarter, revealRun, terminateRun } from "./terminalStarter";
import type { TaskInput, TaskList, Task } from "../services/tasks/task";
import { workspaceTasks } from "./workspaceTasks";
import { providedTasks, resolveWithHost } from "./extensionTasks";

// The workbench's tasks: the folder's list as last read, and the one runner every command uses.

let inputs: readonly TaskInput[] = [];

const runner = new TaskRunner(createTerminalStarter(() => inputs), {
  folder: firstRoot,
  trusted: () => trustStore.get().state === "trusted",
  notify: (kind, message) => notify(kind, message),
  resolve: resolveWithHost,
});

/** Workspace tasks, then those extensions provide whose key is not already there. */
export async function allTasks(type?: string): Promise<TaskList> {
  const root = firstRoot();
  if (!root) return { tasks: [], inputs: [], problems: [] };
  const list = await workspaceTasks(root, (message) => notify("warning", message));
  inputs = list.inputs;
  const provided = await providedTasks(type, (message) => notify("warning", message));
  const keys = new Set(list.tasks.map((t) => t.key));
  return { ...list, tasks: [...list.tasks, ...provided.filter((t) => !keys.has(t.key))] };
}

export function runTask(task: Task, all: readonly Task[], options: RunOptions = {}): Promise<Outcome> {
  return runner.runTask(task, all, options);
}

/** From a picker or a command: a task already running asks what to do with it. */
export async function runTaskFromUi(task: Task, all: readonly Task[]): Promise<void> {
  const running = liveRun(task.key);
  if (!running) {
    await runTask(task, all);
    return;
  }
  const choice = await choose("Task", `The task "${task.label}" is already active.`, [
    { label: "Cancel", value: "cancel" },
    { label: "Terminate Task", value: "terminate" },
    { label: "Restart Task", value: "restart", primary: true },
  ]);
  if (choice === "restart") {
    await restartRun(running.id, all);
    return;
  }
  if (choice === "terminate") await terminateRun(running.id);
  revealRun(findRun(running.id) ?? running);
}

/** Ends a run and starts its task again once the terminal has ended. */
export async function restartRun(runId: string, all: readonly Task[]): Promise<void> {
  const run = findRun(runId);
  const task = run && all.find((t) => t.key === run.key);
  if (!run || !task) return;
  if (run.endedMs === null) {
    await terminateRun(runId);
    await runner.finished(task.key);
  }
  await runTask(task, all);
}

export { terminateRun, revealRun };
export type { TaskRun };
