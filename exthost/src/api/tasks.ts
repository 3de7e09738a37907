// `tasks`: providers the workbench asks ("tasks.provide", "tasks.resolve"), custom executions
// started in pseudoterminals ("tasks.startCustom"), the workbench's tasks fetched and executed
// ("tasks.fetch", "tasks.execute", "tasks.terminate"), and the runs' start and end events.
import type { Host } from "../host";
import type { LoadedExtension } from "../extensions";
import { Emitter } from "../event";
import type { Pseudoterminal, Terminals } from "./terminals";
import { CustomExecution, ProcessExecution, ShellExecution, ShellQuoting, Task, TaskGroup, TaskPanelKind, TaskRevealKind, TaskScope } from "./taskTypes";

interface Provider {
  provideTasks(token: unknown): Task[] | undefined | null | PromiseLike<Task[] | undefined | null>;
  resolveTask(task: Task, token: unknown): Task | undefined | null | PromiseLike<Task | undefined | null>;
}

type Dto = Record<string, any>;

const QUOTING = { [ShellQuoting.Escape]: "escape", [ShellQuoting.Strong]: "strong", [ShellQuoting.Weak]: "weak" } as Record<number, string>;
const QUOTING_BACK: Record<string, ShellQuoting> = { escape: ShellQuoting.Escape, strong: ShellQuoting.Strong, weak: ShellQuoting.Weak };
const REVEAL = ["", "always", "silent", "never"];
const PANEL = ["", "shared", "dedicated", "new"];

const word = (w: unknown) => (typeof w === "object" && w !== null ? { value: String((w as any).value), quoting: QUOTING[(w as any).quoting] ?? "strong" } : String(w));
const wordBack = (w: unknown) => (typeof w === "object" && w !== null ? { value: String((w as any).value), quoting: QUOTING_BACK[(w as any).quoting] ?? ShellQuoting.Strong } : String(w));

function optionsDto(options: Record<string, any> | undefined): Dto {
  const out: Dto = {};
  if (typeof options?.cwd === "string") out.cwd = options.cwd;
  if (options?.env && typeof options.env === "object") out.env = Object.fromEntries(Object.entries(options.env).map(([k, v]) => [k, String(v)]));
  if (typeof options?.executable === "string") out.executable = options.executable;
  if (Array.isArray(options?.shellArgs)) out.shellArgs = options.shellArgs.map(String);
  return out;
}

export class TaskHub {
  readonly providers: { type: string; provider: Provider; extension: LoadedExtension | undefined }[] = [];
  /** Tasks handed to the workbench, by handle, to run their custom executions and resolve them. */
  readonly handles = new Map<string, Task>();
  readonly executions = new Map<string, { task: Task; terminate(): void }>();
  readonly started = new Emitter<unknown>();
  readonly ended = new Emitter<unknown>();
  readonly processStarted = new Emitter<unknown>();
  readonly processEnded = new Emitter<unknown>();

  constructor(private readonly host: Host, private readonly terminals: Terminals) {
    const rpc = host.rpc;
    rpc.on("tasks.provide", (filter: { type?: string } | null, token) => this.provide(filter?.type, token));
    rpc.on("tasks.resolve", (dto: Dto, token) => this.resolve(dto, token));
    rpc.on("tasks.startCustom", (runId: string, ref: string, definition: Record<string, unknown>) => this.startCustom(runId, ref, definition));
    rpc.on("tasks.started", (runId: string, dto: Dto, pid: number | null) => {
      const execution = this.execution(runId, dto);
      this.started.fire({ execution });
      if (typeof pid === "number") this.processStarted.fire({ execution, processId: pid });
    });
    rpc.on("tasks.ended", (runId: string, code: number | null) => {
      const execution = this.executions.get(runId);
      if (!execution) return;
      this.executions.delete(runId);
      this.processEnded.fire({ execution, exitCode: typeof code === "number" ? code : undefined });
      this.ended.fire({ execution });
    });
  }

  execution(runId: string, dto: Dto | null, task?: Task): { task: Task; terminate(): void } {
    let execution = this.executions.get(runId);
    if (!execution) {
      execution = { task: task ?? this.fromDto(dto ?? {}), terminate: () => void this.host.rpc.call("tasks.terminate", runId).catch(() => undefined) };
      this.executions.set(runId, execution);
    }
    return execution;
  }

  private async provide(type: string | undefined, token: unknown): Promise<Dto[]> {
    const found: Dto[] = [];
    for (const entry of this.providers.filter((p) => !type || p.type === type)) {
      try {
        const tasks = await entry.provider.provideTasks(token);
        for (const task of tasks ?? []) if (task instanceof Task) found.push(this.toDto(task, entry.extension));
      } catch (error) {
        this.host.log.error(`${entry.extension?.id ?? "An extension"} could not list its tasks: ${(error as Error)?.message ?? error}`);
      }
    }
    return found;
  }

  private async resolve(dto: Dto, token: unknown): Promise<Dto | null> {
    const type = String(dto?.definition?.type ?? "");
    for (const entry of this.providers.filter((p) => p.type === type)) {
      const resolved = await entry.provider.resolveTask?.(this.fromDto(dto), token);
      if (resolved instanceof Task && resolved.execution) return this.toDto(resolved, entry.extension);
    }
    return null;
  }

  private async startCustom(runId: string, ref: string, definition: Record<string, unknown>): Promise<string> {
    const task = this.handles.get(ref);
    if (!(task?.execution instanceof CustomExecution)) throw new Error(`no custom execution is known as ${ref}`);
    const pty = (await task.execution.callback(definition ?? task.definition)) as Pseudoterminal | undefined;
    if (!pty || typeof pty.onDidWrite !== "function" || typeof pty.open !== "function") throw new Error("the custom execution gave no pseudoterminal");
    const id = `t-${this.host.nextId()}`;
    this.terminals.attachPty(id, pty, null);
    this.execution(runId, null, task);
    return id;
  }

  toDto(task: Task, extension: LoadedExtension | undefined): Dto {
    let handle = task._handle;
    if (!handle && !task._windowKey) {
      handle = `h-${this.host.nextId()}`;
      task._handle = handle;
    }
    if (handle) this.handles.set(handle, task);
    const ex = task.execution;
    let execution: Dto | undefined;
    if (ex instanceof ShellExecution) {
      execution = ex.commandLine !== undefined
        ? { kind: "shell", commandLine: ex.commandLine, options: optionsDto(ex.options) }
        : { kind: "shell", command: word(ex.command), args: ex.args.map(word), options: optionsDto(ex.options) };
    } else if (ex instanceof ProcessExecution) {
      execution = { kind: "process", process: ex.process, args: ex.args.map(String), options: optionsDto(ex.options) };
    } else if (ex instanceof CustomExecution) {
      execution = { kind: "custom", ref: handle };
    }
    const p = task.presentationOptions ?? {};
    return {
      ...(handle ? { handle } : { windowKey: task._windowKey }),
      name: task.name,
      source: task.source,
      definition: { ...task.definition },
      scope: "workspace",
      ...(execution ? { execution } : {}),
      ...(task.group ? { group: { id: task.group.id, isDefault: task.group.isDefault === true } } : {}),
      isBackground: task.isBackground === true,
      presentation: {
        ...(typeof p.reveal === "number" && REVEAL[p.reveal] ? { reveal: REVEAL[p.reveal] } : {}),
        ...(typeof p.panel === "number" && PANEL[p.panel] ? { panel: PANEL[p.panel] } : {}),
        ...Object.fromEntries(["focus", "clear", "close"].filter((k) => typeof p[k] === "boolean").map((k) => [k, p[k]])),
      },
      problemMatchers: [...task.problemMatchers],
      ...(task.detail !== undefined ? { detail: task.detail } : {}),
      extensionId: task._extensionId ?? extension?.id,
    };
  }

  fromDto(dto: Dto): Task {
    if (typeof dto.handle === "string" && this.handles.has(dto.handle)) return this.handles.get(dto.handle) as Task;
    const ex = dto.execution ?? {};
    const options = { ...(ex.options ?? {}) };
    const execution =
      ex.kind === "shell" && typeof ex.commandLine === "string" ? new ShellExecution(ex.commandLine, options)
      : ex.kind === "shell" ? new ShellExecution(wordBack(ex.command), (ex.args ?? []).map(wordBack), options)
      : ex.kind === "process" ? new ProcessExecution(String(ex.process), (ex.args ?? []).map(String), options)
      : undefined;
    const task = new Task({ ...(dto.definition ?? {}) }, TaskScope.Workspace, String(dto.name ?? ""), String(dto.source ?? ""), execution, dto.problemMatchers ?? []);
    task.isBackground = dto.isBackground === true;
    if (dto.group?.id) {
      task.group = TaskGroup.from(dto.group.id) ?? new TaskGroup(dto.group.id, dto.group.id);
      if (dto.group.isDefault) task.group = Object.assign(Object.create(TaskGroup.prototype), task.group, { isDefault: true });
    }
    const p = dto.presentation ?? {};
    task.presentationOptions = {
      ...(REVEAL.indexOf(p.reveal) > 0 ? { reveal: REVEAL.indexOf(p.reveal) as TaskRevealKind } : {}),
      ...(PANEL.indexOf(p.panel) > 0 ? { panel: PANEL.indexOf(p.panel) as TaskPanelKind } : {}),
      ...Object.fromEntries(["focus", "clear", "close"].filter((k) => typeof p[k] === "boolean").map((k) => [k, p[k]])),
    };
    if (typeof dto.detail === "string") task.detail = dto.detail;
    if (typeof dto.windowKey === "string") task._windowKey = dto.windowKey;
    if (typeof dto.extensionId === "string") task._extensionId = dto.extensionId;
    return task;
  }
}

export function createTasks(host: Host, hub: TaskHub, extension: LoadedExtension | undefined) {
  return {
    registerTaskProvider(type: string, provider: Provider) {
      const entry = { type: String(type), provider, extension };
      hub.providers.push(entry);
      const subscription = { dispose: () => void (hub.providers.includes(entry) && hub.providers.splice(hub.providers.indexOf(entry), 1)) };
      extension?.subscriptions.push(subscription);
      return subscription;
    },
    async fetchTasks(filter?: { type?: string }): Promise<Task[]> {
      const list = await host.rpc.call<Dto[]>("tasks.fetch", filter?.type ? { type: filter.type } : {});
      return (Array.isArray(list) ? list : []).map((dto) => hub.fromDto(dto));
    },
    async executeTask(task: Task) {
      const runId = await host.rpc.call<string>("tasks.execute", hub.toDto(task, extension));
      return hub.execution(String(runId), null, task);
    },
    get taskExecutions() {
      return [...hub.executions.values()];
    },
    onDidStartTask: hub.started.event,
    onDidEndTask: hub.ended.event,
    onDidStartTaskProcess: hub.processStarted.event,
    onDidEndTaskProcess: hub.processEnded.event,
  };
}
