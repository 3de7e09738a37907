import { groupOf, presentationOf } from "../services/tasks/tasksJson";
import { isRecord, textOf, type Execution, type ShellWord, type Task } from "../services/tasks/task";

// Tasks as the extension host sees them, and the host's tasks as the workbench runs them.

export interface HostShellOptions {
  cwd?: string;
  env?: Record<string, string>;
  executable?: string;
  shellArgs?: string[];
}

export type HostExecution =
  | { kind: "shell"; commandLine: string; options: HostShellOptions }
  | { kind: "shell"; command: ShellWord; args: ShellWord[]; options: HostShellOptions }
  | { kind: "process"; process: string; args: string[]; options: HostShellOptions }
  | { kind: "custom"; ref: string };

export interface HostTask {
  handle?: string;
  windowKey?: string;
  name: string;
  source: string;
  definition: Record<string, unknown>;
  scope: "workspace";
  execution?: HostExecution;
  group?: { id: string; isDefault: boolean };
  isBackground: boolean;
  presentation: Task["presentation"];
  problemMatchers: string[];
  detail?: string;
  extensionId?: string;
}

const WORKSPACE = "Workspace";

function hostOptions(task: Task, shell: { executable?: string; args?: string[] } | null): HostShellOptions {
  const options: HostShellOptions = {};
  if (task.options.cwd !== undefined) options.cwd = task.options.cwd;
  if (Object.keys(task.options.env).length > 0) options.env = task.options.env;
  if (shell?.executable !== undefined) options.executable = shell.executable;
  if (shell?.args !== undefined) options.shellArgs = shell.args;
  return options;
}

function hostExecution(task: Task): HostExecution | undefined {
  const ex = task.execution;
  switch (ex.kind) {
    case "shell":
      return typeof ex.command === "string" && ex.args.length === 0
        ? { kind: "shell", commandLine: ex.command, options: hostOptions(task, ex.shell) }
        : { kind: "shell", command: ex.command, args: ex.args, options: hostOptions(task, ex.shell) };
    case "process":
      return { kind: "process", process: ex.command, args: ex.args, options: hostOptions(task, null) };
    case "custom":
      return { kind: "custom", ref: ex.ref };
    default:
      return undefined;
  }
}

export function hostTaskFrom(task: Task): HostTask {
  const prefix = `${task.source}: `;
  return {
    ...(task.handle !== undefined ? { handle: task.handle } : { windowKey: task.key }),
    name: task.label.startsWith(prefix) ? task.label.slice(prefix.length) : task.label,
    source: task.source,
    definition: { ...task.definition, type: task.type },
    scope: "workspace",
    ...(hostExecution(task) ? { execution: hostExecution(task) } : {}),
    ...(task.group ? { group: { id: task.group.kind, isDefault: task.group.isDefault } } : {}),
    isBackground: task.isBackground,
    presentation: task.presentation,
    problemMatchers: task.problemMatchers.filter((m): m is string => typeof m === "string"),
    ...(task.detail !== undefined ? { detail: task.detail } : {}),
    ...(task.extensionId !== undefined ? { extensionId: task.extensionId } : {}),
  };
}

function executionFrom(v: unknown): { execution: Execution; cwd?: string; env: Record<string, string> } {
  if (!isRecord(v)) return { execution: { kind: "none" }, env: {} };
  const options = isRecord(v.options) ? v.options : {};
  const env: Record<string, string> = {};
  if (isRecord(options.env)) for (const [k, val] of Object.entries(options.env)) if (typeof val === "string") env[k] = val;
  const cwd = textOf(options.cwd);
  const words = (a: unknown): ShellWord[] => (Array.isArray(a) ? a.filter((w): w is ShellWord => typeof w === "string" || (isRecord(w) && typeof w.value === "string")) : []);
  const base = { ...(cwd !== undefined ? { cwd } : {}), env };
  if (v.kind === "custom" && typeof v.ref === "string") return { execution: { kind: "custom", ref: v.ref }, env: {} };
  if (v.kind === "process" && typeof v.process === "string") {
    return { execution: { kind: "process", command: v.process, args: words(v.args).filter((a): a is string => typeof a === "string") }, ...base };
  }
  if (v.kind === "shell") {
    const shell = options.executable !== undefined || options.shellArgs !== undefined
      ? { ...(typeof options.executable === "string" ? { executable: options.executable } : {}), ...(Array.isArray(options.shellArgs) ? { args: options.shellArgs.filter((a): a is string => typeof a === "string") } : {}) }
      : null;
    if (typeof v.commandLine === "string") return { execution: { kind: "shell", command: v.commandLine, args: [], shell }, ...base };
    const command = words([v.command])[0];
    if (command !== undefined) return { execution: { kind: "shell", command, args: words(v.args), shell }, ...base };
  }
  return { execution: { kind: "none" }, env: {} };
}

/** An extension's task as the workbench runs it. */
export function taskFromHost(dto: HostTask): Task {
  const type = typeof dto.definition?.type === "string" ? dto.definition.type : "shell";
  const { execution, cwd, env } = executionFrom(dto.execution);
  return {
    key: `ext:${dto.extensionId ?? dto.source}:${type}:${dto.name}`,
    label: dto.source === WORKSPACE ? dto.name : `${dto.source}: ${dto.name}`,
    source: dto.source,
    type,
    definition: { ...dto.definition },
    execution,
    options: { ...(cwd !== undefined ? { cwd } : {}), env },
    group: dto.group ? groupOf({ kind: dto.group.id, isDefault: dto.group.isDefault }) : null,
    dependsOn: [],
    dependsOrder: "parallel",
    problemMatchers: Array.isArray(dto.problemMatchers) ? [...dto.problemMatchers] : [],
    isBackground: dto.isBackground === true,
    presentation: presentationOf(dto.presentation),
    ...(dto.detail !== undefined ? { detail: dto.detail } : {}),
    hide: false,
    ...(dto.extensionId !== undefined ? { extensionId: dto.extensionId } : {}),
    ...(dto.handle !== undefined ? { handle: dto.handle } : {}),
  };
}
