import { cannotRunText, dependencyFault, taskByLabel } from "./dependencies";
import { CancelledError, type VariableCache } from "../services/tasks/variables";
import type { Task } from "../services/tasks/task";

// Runs a task after its dependencies, in sequence or together, each at most once per request and
// never a second time while it still runs. How one task starts is the starter's business.

export interface StartedTask {
  runId: string;
  /** Settles when a background task reports its end line (or has none to wait for). */
  ready: Promise<void>;
  ended: Promise<number | null>;
}

/** A start that failed with a text meant for the user as it is. */
export class TaskStartError extends Error {}

export interface TaskStarter {
  start(task: Task, cache: VariableCache): Promise<StartedTask>;
}

export interface RunnerHost {
  folder(): string | null;
  trusted(): boolean;
  notify(kind: "error" | "warning", message: string): void;
  /** An extension's task without execution as its extension resolves it, else the reason. */
  resolve?(task: Task): Promise<Task | string>;
}

export interface RunOptions {
  quiet?: boolean;
  onStarted?: (runId: string) => void;
}

export interface Outcome {
  ok: boolean;
  error?: string;
  runId?: string;
  exitCode?: number;
}

export const NO_FOLDER_TEXT = "Open a folder to run tasks.";
export const RESTRICTED_TEXT = "Tasks are disabled in Restricted Mode. Trust this folder to run them.";

const failed = (error: string, exitCode?: number): Outcome => ({ ok: false, error, ...(exitCode !== undefined ? { exitCode } : {}) });

export class TaskRunner {
  /** Tasks running now, by key: asked again, they are awaited rather than started. */
  private readonly live = new Map<string, StartedTask>();

  constructor(private readonly starter: TaskStarter, private readonly host: RunnerHost) {}

  async runTask(task: Task, all: readonly Task[], options: RunOptions = {}): Promise<Outcome> {
    const refuse = (error: string): Outcome => {
      if (!options.quiet) this.host.notify("error", error);
      return failed(error);
    };
    if (this.host.folder() === null) return refuse(NO_FOLDER_TEXT);
    if (!this.host.trusted()) return refuse(RESTRICTED_TEXT);
    const tasks = taskByLabel(all, task.label) ? all : [...all, task];
    const fault = dependencyFault(tasks, task.label);
    if (fault) return refuse(cannotRunText(task.label, fault));
    const request = new Map<string, Promise<Outcome>>();
    const cache: VariableCache = new Map();
    const outcome = await this.runOnce(task, tasks, request, cache, options);
    if (!outcome.ok && outcome.exitCode === undefined && outcome.error !== "cancelled" && !options.quiet) {
      this.host.notify("error", `Task: ${outcome.error}.`);
    }
    return outcome;
  }

  private runOnce(task: Task, all: readonly Task[], request: Map<string, Promise<Outcome>>, cache: VariableCache, options: RunOptions): Promise<Outcome> {
    let pending = request.get(task.label);
    if (!pending) {
      pending = this.runWithDependencies(task, all, request, cache, options);
      request.set(task.label, pending);
    }
    return pending;
  }

  private async runWithDependencies(task: Task, all: readonly Task[], request: Map<string, Promise<Outcome>>, cache: VariableCache, options: RunOptions): Promise<Outcome> {
    const deps = task.dependsOn.map((label) => taskByLabel(all, label)!);
    const depOptions = { quiet: true };
    let depFailure: Outcome | undefined;
    if (task.dependsOrder === "sequence") {
      for (const dep of deps) {
        const o = await this.runOnce(dep, all, request, cache, depOptions);
        if (!o.ok) {
          depFailure = o;
          break;
        }
      }
    } else {
      const outcomes = await Promise.all(deps.map((dep) => this.runOnce(dep, all, request, cache, depOptions)));
      depFailure = outcomes.find((o) => !o.ok);
    }
    if (depFailure) return failed(depFailure.error === "cancelled" ? "cancelled" : `"${task.label}" did not run: ${depFailure.error}`);
    if (task.execution.kind === "none" && (task.type === "shell" || task.type === "process")) return { ok: true };
    return this.start(task, cache, options);
  }

  private async start(task: Task, cache: VariableCache, options: RunOptions): Promise<Outcome> {
    const running = this.live.get(task.key);
    if (running) return this.settle(task, running);
    let started: StartedTask;
    try {
      let runnable = task;
      if (task.execution.kind === "none") {
        const resolved = this.host.resolve ? await this.host.resolve(task) : `no installed extension provides tasks of type "${task.type}"`;
        if (typeof resolved === "string") return failed(resolved);
        runnable = resolved;
      }
      started = await this.starter.start(runnable, cache);
    } catch (error) {
      if (error instanceof CancelledError) return failed("cancelled");
      if (error instanceof TaskStartError) return failed(error.message);
      return failed(`The task "${task.label}" could not run: ${(error as Error).message}`);
    }
    this.live.set(task.key, started);
    void started.ended.finally(() => {
      if (this.live.get(task.key) === started) this.live.delete(task.key);
    });
    options.onStarted?.(started.runId);
    return this.settle(task, started);
  }

  /** A background task counts once ready; any other once it ended, by its exit code. */
  private async settle(task: Task, started: StartedTask): Promise<Outcome> {
    const ended = started.ended.then((code): Outcome =>
      code === 0 ? { ok: true, runId: started.runId, exitCode: 0 } : failed(`the task "${task.label}" ended with exit code ${code ?? "unknown"}`, code ?? -1),
    );
    if (!task.isBackground) return ended;
    return Promise.race([started.ready.then((): Outcome => ({ ok: true, runId: started.runId })), ended]);
  }

  /** Settles once the task's running run has ended and been forgotten, so it can start anew. */
  async finished(key: string): Promise<void> {
    const running = this.live.get(key);
    // Reactions run in the order they were added: the runner's own forgetting comes first.
    if (running) await running.ended.then(() => undefined);
  }
}
