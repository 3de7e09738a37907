import { openToolPane } from "../dock/openToolPane";
import { focusedEditor } from "../documents/editorRegistry";
import { openFile } from "../documents/openFile";
import { api } from "../ipc/api";
import { errorMessage, isErrorKind } from "../ipc/errors";
import type { Task } from "../services/tasks/task";
import { taskRuns } from "../services/tasks/taskRuns";
import { resolveDeep } from "../services/tasks/variables";
import { choose, pick } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { uiStore } from "../ui/useUi";
import { trustStore } from "../workspace/trust";
import { firstRoot } from "../workspace/workspaceStore";
import { onBreakpointsChanged } from "./breakpointStore";
import { DebugService, type AdapterSource, type DebugEnv, type Debugger, type PreTaskOutcome } from "./debugService";
import { writeConsole, type StackFrame } from "./debugStore";
import { launchJsonPath, parseLaunchJson, type LaunchFile } from "./launchJson";
import { runInTerminal } from "./runInTerminal";

// The workbench's debugging: one service over the live folder, tasks, dialogs and terminals. The
// adapters come from the extension host once it offers them; until then none can start.

let debuggerList: () => Debugger[] = () => [];

/** The debuggers installed extensions contribute, known before the host runs. */
export function setDebuggerList(list: () => Debugger[]): void {
  debuggerList = list;
}

const noHost: AdapterSource = {
  running: () => false,
  debuggers: () => debuggerList(),
  resolve: async (config) => config,
  provideConfigurations: async () => [],
  start: () => Promise.reject(new Error("the extension host is not running")),
  stop: () => undefined,
  notify: () => undefined,
};

let adapters: AdapterSource = noHost;

/** The extension host hands in its adapters when it starts (and takes them back with null). */
export function setAdapterSource(source: AdapterSource | null): void {
  if (source === null) debugService.hostStopped();
  adapters = source ?? noHost;
}

export function currentAdapters(): AdapterSource {
  return adapters;
}

export async function readLaunch(root: string): Promise<LaunchFile> {
  try {
    return parseLaunchJson((await api.workspace.fsReadText({ path: launchJsonPath(root) })).content);
  } catch (error) {
    if (isErrorKind(error, "NotFound")) return { configurations: [], compounds: [], inputs: [], problems: [] };
    return { configurations: [], compounds: [], inputs: [], problems: [`launch.json could not be read: ${errorMessage(error)}`] };
  }
}

/** The task whose label is the name or ends with ": <name>" (a provided task's label). */
function taskNamed(tasks: readonly Task[], name: string): Task | undefined {
  return tasks.find((t) => t.label === name) ?? tasks.find((t) => t.label.endsWith(`: ${name}`));
}

async function runNamedTask(name: string): Promise<PreTaskOutcome> {
  const { tasks } = await taskRuns().allTasks();
  const task = taskNamed(tasks, name);
  if (!task) return { kind: "missing" };
  const outcome = await taskRuns().runTask(task, tasks, { quiet: true });
  if (outcome.ok) return { kind: "ok" };
  return outcome.error === "cancelled" ? { kind: "cancelled" } : { kind: "failed", error: outcome.error ?? "" };
}

function showStop(_sessionId: string, frame: StackFrame | null, reveal: boolean): void {
  uiStore.update({ sidebarVisible: true, sidebarView: "debug" });
  if (!reveal || !frame) return;
  if (frame.path) {
    openFile(frame.path, { reveal: { line: Math.max(1, frame.line), column: Math.max(1, frame.column) } });
    return;
  }
  writeConsole("console", `The source of ${frame.name} (${frame.sourceName ?? "?"}) cannot be shown.`);
}

let openLaunchJsonFor: (type: string) => void = () => undefined;

/** The commands module hands in how launch.json is opened for a debug type. */
export function setLaunchJsonOpener(open: (type: string) => void): void {
  openLaunchJsonFor = open;
}

/** The language of the focused code editor's file, if any. */
function activeEditorLanguage(): string | null {
  return focusedEditor()?.getModel()?.getLanguageId() ?? null;
}

const env: DebugEnv = {
  folder: firstRoot,
  trusted: () => trustStore.get().state === "trusted",
  readLaunch: async () => readLaunch(firstRoot() ?? ""),
  warn: (text) => notify("warning", text),
  info: (text) => notify("info", text),
  error: (text) => notify("error", text),
  debugAnyway: async (title, detail) => (await choose(title, detail, [{ label: "Cancel", value: "cancel" }, { label: "Debug Anyway", value: "go", primary: true }])) === "go",
  runTask: runNamedTask,
  substitute: (config, launch) => resolveDeep(config, taskRuns().variableContext(launch.inputs), new Map()),
  openLaunchJson: (type) => openLaunchJsonFor(type),
  openConsole: () => openToolPane("debugConsole", "Debug Console"),
  runInTerminal,
  stopped: showStop,
  delay: (ms) => new Promise((r) => setTimeout(r, ms)),
  chooseDebugger: async (debuggers) => {
    const language = activeEditorLanguage();
    const ordered = [...debuggers.filter((d) => language !== null && d.languages.includes(language)), ...debuggers.filter((d) => language === null || !d.languages.includes(language))];
    const chosen = await pick(ordered.map((d) => ({ id: d.type, label: d.label })), "Select debugger", { title: "Select debugger" });
    return debuggers.find((d) => d.type === chosen?.id);
  },
};

export const debugService = new DebugService(env, {
  running: () => adapters.running(),
  debuggers: () => adapters.debuggers(),
  resolve: (config, substituted, type) => adapters.resolve(config, substituted, type),
  provideConfigurations: (type) => adapters.provideConfigurations(type),
  start: (descriptor) => adapters.start(descriptor),
  stop: (id) => adapters.stop(id),
  notify: (method, params) => adapters.notify(method, params),
});

/** Breakpoint changes reach every session's adapter. */
export function startSendingBreakpoints(): () => void {
  return onBreakpointsChanged((changed) => void debugService.resendBreakpoints(changed));
}
