// What a task is once read from tasks.json, package.json or an extension, independent of where it
// came from: the runner, the pickers and the host conversion all work on this shape.

export type Quoting = "escape" | "strong" | "weak";

/** A shell word as written: plain text, or a value with the quoting it asks for. */
export type ShellWord = string | { value: string; quoting: Quoting };

export interface ShellOptions {
  executable?: string;
  args?: string[];
}

export type Execution =
  | { kind: "shell"; command: ShellWord; args: ShellWord[]; shell: ShellOptions | null }
  | { kind: "process"; command: string; args: string[] }
  | { kind: "custom"; ref: string }
  | { kind: "none" };

export type Reveal = "always" | "silent" | "never";
export type PanelKind = "shared" | "dedicated" | "new";

export interface Presentation {
  reveal: Reveal;
  panel: PanelKind;
  focus: boolean;
  clear: boolean;
  close: boolean;
}

export const DEFAULT_PRESENTATION: Presentation = { reveal: "always", panel: "shared", focus: false, clear: false, close: false };

export interface TaskGroup {
  kind: string;
  isDefault: boolean;
}

export interface Task {
  key: string;
  label: string;
  source: string;
  type: string;
  /** The task object as written, without its per-system parts. */
  definition: Record<string, unknown>;
  execution: Execution;
  options: { cwd?: string; env: Record<string, string> };
  group: TaskGroup | null;
  dependsOn: string[];
  dependsOrder: "parallel" | "sequence";
  /** Names, or inline definitions as written. */
  problemMatchers: unknown[];
  isBackground: boolean;
  presentation: Presentation;
  detail?: string;
  hide: boolean;
  extensionId?: string;
  handle?: string;
}

export interface TaskInputOption {
  label: string;
  value: string;
}

export interface TaskInput {
  id: string;
  type: "promptString" | "pickString" | "command";
  description?: string;
  default?: string;
  password: boolean;
  options: TaskInputOption[];
  command?: string;
  args?: unknown;
}

export interface TaskList {
  tasks: Task[];
  inputs: TaskInput[];
  problems: string[];
}

export const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

export const textOf = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);
