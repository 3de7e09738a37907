import type { Task, TaskInput, TaskList } from "./task";
import type { VariableContext } from "./variables";

// Debugging runs a launch's pre- and post-tasks and resolves its variables through the task runs
// the tasks feature hands in at install.

export interface TaskRuns {
  /** Workspace tasks, then those extensions provide. */
  allTasks(): Promise<TaskList>;
  runTask(task: Task, all: readonly Task[], options: { quiet?: boolean }): Promise<{ ok: boolean; error?: string }>;
  /** The live values variables resolve to, asking for the given inputs. */
  variableContext(inputs: readonly TaskInput[]): VariableContext;
}

let runs: TaskRuns | null = null;

export function registerTaskRuns(handedIn: TaskRuns): void {
  runs = handedIn;
}

export function taskRuns(): TaskRuns {
  if (!runs) throw new Error("Tasks cannot run before the workbench has loaded.");
  return runs;
}
