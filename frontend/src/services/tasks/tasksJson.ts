import { parseJsonc } from "../../base/jsonc";
import {
  DEFAULT_PRESENTATION, isRecord, textOf,
  type Execution, type Presentation, type ShellOptions, type ShellWord, type TaskGroup, type TaskInput, type TaskList, type Task,
} from "./task";

// tasks.json as editors write it (comments and trailing commas allowed). On Linux the `linux` part of
// the file and of each task is merged in; every per-system part is dropped from the definition.

const SYSTEM_PARTS = ["windows", "linux", "osx"];
const SUPPORTED_VERSION = "2.0.0";

export function withoutSystemParts(o: Record<string, unknown>): Record<string, unknown> {
  const copy = { ...o };
  for (const part of SYSTEM_PARTS) delete copy[part];
  return copy;
}

/** The object with its `linux` part laid over it; `options` are merged rather than replaced. */
function forLinux(o: Record<string, unknown>): Record<string, unknown> {
  const linux = o.linux;
  const merged = withoutSystemParts(o);
  if (!isRecord(linux)) return merged;
  const over = withoutSystemParts(linux);
  const options = isRecord(merged.options) && isRecord(over.options) ? { ...merged.options, ...over.options } : (over.options ?? merged.options);
  return { ...merged, ...over, ...(options !== undefined ? { options } : {}) };
}

/** Environment values are text; numbers and booleans are written out, anything else is dropped. */
export function envOf(v: unknown): Record<string, string> {
  const env: Record<string, string> = {};
  if (!isRecord(v)) return env;
  for (const [name, value] of Object.entries(v)) {
    if (typeof value === "string") env[name] = value;
    else if (typeof value === "number" || typeof value === "boolean") env[name] = String(value);
  }
  return env;
}

function wordOf(v: unknown): ShellWord | undefined {
  if (typeof v === "string") return v;
  if (isRecord(v) && typeof v.value === "string") {
    const q = v.quoting;
    return { value: v.value, quoting: q === "escape" || q === "weak" ? q : "strong" };
  }
  if (isRecord(v) && Array.isArray(v.value)) return v.value.filter((s) => typeof s === "string").join(" ");
  return undefined;
}

function wordsOf(v: unknown): ShellWord[] {
  return Array.isArray(v) ? v.map(wordOf).filter((w): w is ShellWord => w !== undefined) : [];
}

const plain = (w: ShellWord): string => (typeof w === "string" ? w : w.value);

function shellOptionsOf(options: unknown): ShellOptions | null {
  if (!isRecord(options) || !isRecord(options.shell)) return null;
  const { executable, args } = options.shell;
  return {
    ...(typeof executable === "string" ? { executable } : {}),
    ...(Array.isArray(args) ? { args: args.filter((a): a is string => typeof a === "string") } : {}),
  };
}

export function groupOf(v: unknown): TaskGroup | null {
  if (typeof v === "string" && v) return { kind: v, isDefault: false };
  if (isRecord(v) && typeof v.kind === "string") return { kind: v.kind, isDefault: v.isDefault === true || typeof v.isDefault === "string" };
  return null;
}

export function presentationOf(...layers: unknown[]): Presentation {
  const p: Presentation = { ...DEFAULT_PRESENTATION };
  for (const layer of layers) {
    if (!isRecord(layer)) continue;
    if (layer.reveal === "always" || layer.reveal === "silent" || layer.reveal === "never") p.reveal = layer.reveal;
    if (layer.panel === "shared" || layer.panel === "dedicated" || layer.panel === "new") p.panel = layer.panel;
    for (const flag of ["focus", "clear", "close"] as const) if (typeof layer[flag] === "boolean") p[flag] = layer[flag] as boolean;
  }
  return p;
}

function matchersOf(v: unknown): unknown[] {
  if (v === undefined || v === null) return [];
  return Array.isArray(v) ? v : [v];
}

function dependsOf(v: unknown): string[] {
  const list = Array.isArray(v) ? v : v === undefined ? [] : [v];
  return list.map((d) => (typeof d === "string" ? d : isRecord(d) && typeof d.label === "string" ? d.label : null)).filter((d): d is string => d !== null);
}

export function npmLabel(script: string, path: string): string {
  return `npm: ${script}${path ? ` - ${path}` : ""}`;
}

export function inputOf(v: unknown): TaskInput | null {
  if (!isRecord(v) || typeof v.id !== "string") return null;
  const type = v.type === "pickString" || v.type === "command" ? v.type : "promptString";
  const options = Array.isArray(v.options)
    ? v.options.flatMap((o) => (typeof o === "string" ? [{ label: o, value: o }] : isRecord(o) && typeof o.value === "string" ? [{ label: textOf(o.label) ?? o.value, value: o.value }] : []))
    : [];
  return {
    id: v.id, type, password: v.password === true, options,
    ...(typeof v.description === "string" ? { description: v.description } : {}),
    ...(typeof v.default === "string" ? { default: v.default } : {}),
    ...(typeof v.command === "string" ? { command: v.command } : {}),
    ...(v.args !== undefined ? { args: v.args } : {}),
  };
}

/** The tasks, inputs and problems of a tasks.json text; a problem never stops the other tasks. */
export function parseTasksJson(text: string): TaskList {
  const problems: string[] = [];
  let doc: unknown;
  try {
    doc = parseJsonc(text);
  } catch (error) {
    return { tasks: [], inputs: [], problems: [`tasks.json is not valid JSON: ${(error as Error).message}`] };
  }
  if (!isRecord(doc)) return { tasks: [], inputs: [], problems: ["tasks.json must hold an object"] };
  if (doc.version !== undefined && doc.version !== SUPPORTED_VERSION) {
    problems.push(`tasks.json version ${typeof doc.version === "string" ? doc.version : JSON.stringify(doc.version)} is not supported; use "${SUPPORTED_VERSION}"`);
  }
  const top = forLinux(doc);
  const topOptions = isRecord(top.options) ? top.options : {};
  const tasks: Task[] = [];
  const seen = new Set<string>();
  const rawTasks = Array.isArray(top.tasks) ? top.tasks : [];
  rawTasks.forEach((raw, index) => {
    if (!isRecord(raw)) {
      problems.push(`task ${index + 1} has no label`);
      return;
    }
    const task = forLinux(raw);
    const type = textOf(task.type) ?? (task.isShellCommand === true ? "shell" : "process");
    const script = textOf(task.script);
    const npmPath = textOf(task.path) ?? "";
    const label = textOf(task.label) ?? (type === "npm" && script ? npmLabel(script, npmPath) : textOf(task.taskName));
    if (!label) {
      problems.push(`task ${index + 1} has no label`);
      return;
    }
    if (seen.has(label)) {
      problems.push(`two tasks are labelled "${label}"; the first is used`);
      return;
    }
    const dependsOn = dependsOf(task.dependsOn);
    const options = isRecord(task.options) ? task.options : {};
    let execution: Execution;
    if (type === "npm") {
      if (!script) {
        problems.push(`npm task "${label}" names no script`);
        return;
      }
      execution = { kind: "shell", command: `npm run ${script}`, args: [], shell: null };
    } else if (type === "shell" || type === "process") {
      const command = wordOf(task.command);
      if (command === undefined || plain(command) === "") {
        if (dependsOn.length === 0) {
          problems.push(`task "${label}" has no command`);
          return;
        }
        execution = { kind: "none" };
      } else if (type === "process") {
        execution = { kind: "process", command: plain(command), args: wordsOf(task.args).map(plain) };
      } else {
        execution = { kind: "shell", command, args: wordsOf(task.args), shell: shellOptionsOf(options) ?? shellOptionsOf(topOptions) };
      }
    } else {
      execution = { kind: "none" };
    }
    seen.add(label);
    const cwd = textOf(options.cwd) ?? textOf(topOptions.cwd) ?? (type === "npm" && npmPath ? `\${workspaceFolder}/${npmPath}` : undefined);
    const detail = textOf(task.detail);
    tasks.push({
      key: `workspace:${label}`,
      label,
      source: "Workspace",
      type,
      definition: task,
      execution,
      options: { ...(cwd !== undefined ? { cwd } : {}), env: { ...envOf(topOptions.env), ...envOf(options.env) } },
      group: groupOf(task.group),
      dependsOn,
      dependsOrder: task.dependsOrder === "sequence" ? "sequence" : "parallel",
      problemMatchers: matchersOf(task.problemMatcher ?? top.problemMatcher),
      isBackground: task.isBackground === true,
      presentation: presentationOf(top.presentation, task.presentation),
      ...(detail !== undefined ? { detail } : {}),
      hide: task.hide === true,
    });
  });
  const inputs = (Array.isArray(top.inputs) ? top.inputs : []).map(inputOf).filter((i): i is TaskInput => i !== null);
  return { tasks, inputs, problems };
}
