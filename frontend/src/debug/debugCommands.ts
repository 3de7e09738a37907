import type { WorkbenchCommand } from "../commands/registry";
import { openToolPane } from "../dock/openToolPane";
import { activeDocumentPath } from "../documents/paneDocs";
import { focusedEditor } from "../documents/editorRegistry";
import { openFile } from "../documents/openFile";
import { api } from "../ipc/api";
import { errorMessage, isErrorKind } from "../ipc/errors";
import { pick, prompt } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { firstRoot } from "../workspace/workspaceStore";
import { addFunctionBreakpoint, removeAllBreakpoints, setSelectedConfiguration, toggleBreakpoint, toggleBreakpointsActivated } from "./breakpointStore";
import { NO_DEBUGGER_TEXT } from "./debugService";
import { activeSession, debugStore, isDebugging } from "./debugStore";
import { newLaunchJson, withConfiguration } from "./launchFileEdits";
import { launchJsonPath } from "./launchJson";
import { currentAdapters, debugService, readLaunch } from "./liveDebug";

// The Debug commands of the palette, the Run menu and the toolbar.

export const NO_FOLDER_CONFIGURE_TEXT = "Open a folder to configure debugging.";
export const ADD_NO_DEBUGGER_TEXT = "No debugger is installed. Install an extension that debugs your language from the Extensions view.";

const stopped = () => activeSession()?.state === "stopped";
const running = () => activeSession()?.state === "running";

async function ensureDir(path: string): Promise<void> {
  await api.workspace.fsCreateDir({ path: path.slice(0, path.lastIndexOf("/")) }).catch((e) => {
    if (!isErrorKind(e, "AlreadyExists")) throw e;
  });
}

async function exists(path: string): Promise<boolean> {
  try {
    await api.workspace.fsStat({ path });
    return true;
  } catch (error) {
    if (isErrorKind(error, "NotFound")) return false;
    throw error;
  }
}

/** Opens launch.json, creating it first from the debugger's initial configurations. */
export async function openLaunchJson(type?: string): Promise<void> {
  const root = firstRoot();
  if (!root) return void notify("info", NO_FOLDER_CONFIGURE_TEXT);
  const path = launchJsonPath(root);
  try {
    if (!(await exists(path))) {
      const debuggers = currentAdapters().debuggers();
      if (debuggers.length === 0) return void notify("info", NO_DEBUGGER_TEXT);
      const chosen = debuggers.find((d) => d.type === type) ?? (debuggers.length === 1 ? debuggers[0] : await pickDebugger());
      if (!chosen) return;
      const provided = await currentAdapters().provideConfigurations(chosen.type).catch(() => []);
      await ensureDir(path);
      await api.workspace.fsWriteText({ path, content: newLaunchJson(provided.length > 0 ? provided : chosen.initialConfigurations), encoding: "utf8", expectedMtimeMs: null });
    }
  } catch (error) {
    return void notify("error", `launch.json could not be created: ${errorMessage(error)}`);
  }
  openFile(path);
}

async function pickDebugger() {
  const debuggers = currentAdapters().debuggers();
  if (debuggers.length === 0) return undefined;
  const chosen = await pick(debuggers.map((d) => ({ id: d.type, label: d.label })), "Select debugger", { title: "Select debugger" });
  return debuggers.find((d) => d.type === chosen?.id);
}

async function addConfiguration(): Promise<void> {
  const root = firstRoot();
  if (!root) return void notify("info", NO_FOLDER_CONFIGURE_TEXT);
  const debuggers = currentAdapters().debuggers();
  if (debuggers.length === 0) return void notify("info", ADD_NO_DEBUGGER_TEXT);
  const offers = debuggers.flatMap((d) => [
    ...d.configurationSnippets.map((s) => ({ label: s.label, detail: s.description ?? d.label, body: s.body, type: d.type })),
    ...d.initialConfigurations.map((c) => ({ label: String(c.name ?? d.label), detail: d.label, body: c, type: d.type })),
  ]);
  const chosen = await pick(offers.map((o, i) => ({ id: String(i), label: o.label, detail: o.detail })), "Add Configuration", { title: "Add Configuration" });
  const offer = chosen ? offers[Number(chosen.id)] : undefined;
  if (!offer) return;
  const path = launchJsonPath(root);
  try {
    const file = await api.workspace.fsReadText({ path }).catch((e) => {
      if (isErrorKind(e, "NotFound")) return null;
      throw e;
    });
    const content = file ? withConfiguration(file.content, offer.body) : newLaunchJson([offer.body]);
    if (!file) await ensureDir(path);
    await api.workspace.fsWriteText({ path, content, encoding: "utf8", expectedMtimeMs: file?.mtimeMs ?? null });
  } catch (error) {
    return void notify("error", `launch.json could not be written: ${errorMessage(error)}`);
  }
  openFile(path);
}

async function selectAndStart(): Promise<void> {
  const root = firstRoot();
  if (!root) return void notify("info", "Open a folder to debug.");
  const launch = await readLaunch(root);
  const items = [
    ...launch.configurations.map((c) => ({ id: `c:${c.name}`, label: c.name, detail: typeof c.type === "string" ? c.type : undefined })),
    ...launch.compounds.map((c) => ({ id: `c:${c.name}`, label: c.name, detail: "compound" })),
    ...currentAdapters().debuggers().map((d) => ({ id: `d:${d.type}`, label: `${d.label}…`, detail: "debug the open file" })),
    { id: "add", label: "Add Configuration…", detail: "launch.json" },
  ];
  const chosen = await pick(items, "Select and Start Debugging", { title: "Select and Start Debugging" });
  if (!chosen) return;
  if (chosen.id === "add") return addConfiguration();
  if (chosen.id.startsWith("d:")) {
    await debugService.startDebugging({ config: { type: chosen.id.slice(2), request: "launch", name: chosen.label.replace(/…$/, "") } });
    return;
  }
  const name = chosen.id.slice(2);
  setSelectedConfiguration(name);
  await debugService.startDebugging({ config: name });
}

function toggleAtCursor(): void {
  const path = activeDocumentPath();
  const line = focusedEditor()?.getPosition()?.lineNumber;
  if (path && line) toggleBreakpoint(path, line);
}

async function newFunctionBreakpoint(): Promise<void> {
  const name = await prompt("New function breakpoint", { message: "Break when a function of this name is entered.", placeholder: "e.g. main" });
  if (name && name.trim()) addFunctionBreakpoint(name.trim());
}

const step = (command: "continue" | "next" | "stepIn" | "stepOut" | "pause") => async () => {
  const id = debugStore.get().activeId;
  const session = id ? debugService.session(id) : null;
  if (!session) return;
  try {
    await session.step(command);
  } catch (error) {
    notify("error", (error as Error).message);
  }
};

export function debugCommands(): WorkbenchCommand[] {
  const d = (id: string, title: string, run: () => unknown, extra: Partial<WorkbenchCommand> = {}): WorkbenchCommand => ({ id, title, category: "Debug", run, ...extra });
  return [
    d("workbench.action.debug.start", "Start Debugging", () => (stopped() ? step("continue")() : debugService.startDebugging()), { keybinding: "f5" }),
    d("workbench.action.debug.run", "Run Without Debugging", () => debugService.startDebugging({ noDebug: true }), { keybinding: "ctrl+f5" }),
    d("workbench.action.debug.stop", "Stop", () => debugService.stopDebugging(), { keybinding: "shift+f5", when: () => isDebugging() }),
    d("workbench.action.debug.restart", "Restart", () => debugService.restartDebugging(), { keybinding: "ctrl+shift+f5", when: () => isDebugging() }),
    d("workbench.action.debug.continue", "Continue", step("continue"), { when: stopped }),
    d("workbench.action.debug.pause", "Pause", step("pause"), { keybinding: "f6", priority: 10, when: running }),
    d("workbench.action.debug.stepOver", "Step Over", step("next"), { keybinding: "f10", when: stopped }),
    d("workbench.action.debug.stepInto", "Step Into", step("stepIn"), { keybinding: "f11", when: stopped }),
    d("workbench.action.debug.stepOut", "Step Out", step("stepOut"), { keybinding: "shift+f11", when: stopped }),
    d("editor.debug.action.toggleBreakpoint", "Toggle Breakpoint", toggleAtCursor, { keybinding: "f9" }),
    d("workbench.debug.viewlet.action.removeAllBreakpoints", "Remove All Breakpoints", removeAllBreakpoints),
    d("workbench.debug.viewlet.action.addFunctionBreakpointAction", "New Function Breakpoint", newFunctionBreakpoint),
    d("workbench.debug.viewlet.action.toggleBreakpointsActivatedAction", "Toggle Activate Breakpoints", toggleBreakpointsActivated),
    d("workbench.action.debug.configure", "Open 'launch.json'", () => openLaunchJson()),
    d("debug.addConfiguration", "Add Configuration", addConfiguration),
    d("workbench.action.debug.selectandstart", "Select and Start Debugging", selectAndStart),
    { id: "workbench.debug.action.toggleRepl", title: "Debug Console", category: "View", keybinding: "ctrl+shift+y", run: () => openToolPane("debugConsole", "Debug Console") },
  ];
}
