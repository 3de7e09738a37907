import { errorMessage } from "../ipc/errors";
import type { HostChannel } from "../services/tasks/hostChannel";
import { hostTaskFrom, taskFromHost, type HostTask } from "./hostTask";
import type { Task } from "../services/tasks/task";

// Tasks that extensions provide and resolve, through the extension host while it runs.

export const PROVIDE_LIMIT_MS = 15_000;
export const RUN_TASK_EVENT = "onCommand:workbench.action.tasks.runTask";

let host: HostChannel | null = null;
let contributedTypes: () => { type: string; extensionId: string }[] = () => [];

export function setTaskHost(next: HostChannel | null): void {
  host = next;
}

export function taskHost(): HostChannel | null {
  return host;
}

/** The task types that enabled extensions contribute, with the extension of each. */
export function setContributedTaskTypes(list: () => { type: string; extensionId: string }[]): void {
  contributedTypes = list;
}

/** Tells the host about a run, when one runs. */
export function notifyTaskHost(method: string, ...args: unknown[]): void {
  host?.notify(method, ...args);
}

function within<T>(promise: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise<T>((_, reject) => (timer = setTimeout(() => reject(new Error("timed out")), ms))),
  ]);
}

/** The tasks extensions provide (of one type, when given); none without a host or on failure. */
export async function providedTasks(type: string | undefined, warn: (text: string) => void, limitMs = PROVIDE_LIMIT_MS): Promise<Task[]> {
  const rpc = host;
  if (!rpc) return [];
  try {
    const types = contributedTypes().map((t) => t.type).filter((t) => !type || t === type);
    const list = await within(
      (async () => {
        await Promise.all([RUN_TASK_EVENT, ...types.map((t) => `onTaskType:${t}`)].map((event) => rpc.call("activate", event)));
        return rpc.call<HostTask[]>("tasks.provide", type ? { type } : {});
      })(),
      limitMs,
    );
    return (Array.isArray(list) ? list : []).map(taskFromHost);
  } catch (error) {
    warn(`Extensions' tasks could not be listed: ${errorMessage(error)}`);
    return [];
  }
}

/** A task without execution as an extension resolves it; else the reason none does. */
export async function resolveWithHost(task: Task): Promise<Task | string> {
  const owner = contributedTypes().find((t) => t.type === task.type);
  const nobody = `no installed extension provides tasks of type "${task.type}"`;
  if (!host || !owner) return nobody;
  const answer = await host.call<HostTask | null>("tasks.resolve", hostTaskFrom(task));
  if (!answer) return `${owner.extensionId} did not resolve the task "${task.label}" of type "${task.type}"`;
  const resolved = taskFromHost(answer);
  // The resolved task keeps the name it was asked by.
  return { ...task, execution: resolved.execution, options: resolved.options, ...(resolved.handle ? { handle: resolved.handle } : {}) };
}
