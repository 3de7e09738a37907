// The value types of the `tasks` namespace.

export enum TaskScope { Global = 1, Workspace = 2 }
export enum TaskRevealKind { Always = 1, Silent = 2, Never = 3 }
export enum TaskPanelKind { Shared = 1, Dedicated = 2, New = 3 }
export enum ShellQuoting { Escape = 1, Strong = 2, Weak = 3 }
export enum TaskEventKind { Changed = 0 }

export class TaskGroup {
  static readonly Clean = new TaskGroup("clean", "Clean");
  static readonly Build = new TaskGroup("build", "Build");
  static readonly Rebuild = new TaskGroup("rebuild", "Rebuild");
  static readonly Test = new TaskGroup("test", "Test");
  isDefault: boolean | undefined;
  constructor(readonly id: string, readonly label: string) {}

  static from(id: string): TaskGroup | undefined {
    return [TaskGroup.Clean, TaskGroup.Build, TaskGroup.Rebuild, TaskGroup.Test].find((g) => g.id === id);
  }
}

export type ShellQuotedString = { value: string; quoting: ShellQuoting };

export class ShellExecution {
  commandLine: string | undefined;
  command: string | ShellQuotedString | undefined;
  args: (string | ShellQuotedString)[];
  options: Record<string, any> | undefined;
  constructor(commandOrLine: string | ShellQuotedString, argsOrOptions?: (string | ShellQuotedString)[] | Record<string, any>, options?: Record<string, any>) {
    if (Array.isArray(argsOrOptions)) {
      this.command = commandOrLine;
      this.args = argsOrOptions;
      this.options = options;
    } else {
      this.commandLine = typeof commandOrLine === "string" ? commandOrLine : commandOrLine.value;
      this.args = [];
      this.options = argsOrOptions;
    }
  }
}

export class ProcessExecution {
  args: string[];
  options: Record<string, any> | undefined;
  constructor(readonly process: string, argsOrOptions?: string[] | Record<string, any>, options?: Record<string, any>) {
    this.args = Array.isArray(argsOrOptions) ? argsOrOptions : [];
    this.options = Array.isArray(argsOrOptions) ? options : argsOrOptions;
  }
}

export class CustomExecution {
  constructor(readonly callback: (resolvedDefinition: Record<string, unknown>) => unknown) {}
}

export class Task {
  definition: Record<string, unknown>;
  scope: unknown;
  name: string;
  source: string;
  execution: ShellExecution | ProcessExecution | CustomExecution | undefined;
  problemMatchers: string[];
  isBackground = false;
  group: TaskGroup | undefined;
  presentationOptions: Record<string, unknown> = {};
  runOptions: Record<string, unknown> = {};
  detail: string | undefined;
  /** Set by the host: how the workbench knows this task. */
  _handle: string | undefined;
  _windowKey: string | undefined;
  _extensionId: string | undefined;

  constructor(definition: Record<string, unknown>, scopeOrName: unknown, nameOrSource: string, sourceOrExecution?: any, executionOrMatchers?: any, problemMatchers?: string | string[]) {
    this.definition = definition;
    if (typeof scopeOrName === "string") {
      // The old form: (definition, name, source, execution, problemMatchers).
      this.scope = TaskScope.Workspace;
      this.name = scopeOrName;
      this.source = nameOrSource;
      this.execution = sourceOrExecution;
      this.problemMatchers = toList(executionOrMatchers);
    } else {
      this.scope = scopeOrName;
      this.name = nameOrSource;
      this.source = sourceOrExecution;
      this.execution = executionOrMatchers;
      this.problemMatchers = toList(problemMatchers);
    }
  }
}

function toList(v: string | string[] | undefined): string[] {
  if (v === undefined) return [];
  return Array.isArray(v) ? v.map(String) : [String(v)];
}
