import { commands } from "../commands/registry";
import { loadMonaco } from "../components/loaders";
import { openToolPane } from "../dock/openToolPane";
import { allDocs, getDoc, isDirty, onDocSaved, openDoc, saveAll, saveDoc } from "../documents/registry";
import { openFile } from "../documents/openFile";
import { hostStateStore, storeStatuses } from "../extensions/hostState";
import { enabledExtensions, vsixStore } from "../extensions/vsixStore";
import { once } from "../base/once";
import { api } from "../ipc/api";
import { extensionsStore, getPref, setPref } from "../settings/prefs";
import { set as setSettingValue, setting, settingsStore } from "../settings/useSettings";
import type { SettingValue } from "../settings/defs";
import { notify, notifyWithActions, progressToast } from "../ui/notify";
import { ui } from "../ui/useUi";
import { setExtensionsSearch } from "../views/extensions/sections";
import { onTrustChanged, trustStore } from "../workspace/trust";
import { firstRoot, workspaceRootFor, workspaceStore } from "../workspace/workspaceStore";
import { listen } from "../ipc/events";
import { bridgeCommands, contributedCommand } from "./commandsBridge";
import type * as Monaco from "monaco-editor";
import { bridgeDiagnostics, type WireMarker } from "./diagnostics";
import { mirrorDocuments, modelUri } from "./documentsMirror";
import { mirrorEditors } from "./editorsMirror";
import { bridgeEditorWindow, type EditorWindowUi } from "./editorWindow";
import { bridgeEditorLanguages } from "./editorLanguages";
import { bridgeLanguageFeatures } from "./languageFeatures";
import type { Endpoint } from "./endpoint";
import { ExtensionHost, type ExtensionDescription, type HostBackend, type HostStarted, type InitContext } from "./host";
import { HOST_CHANNEL, hostLog } from "./hostLog";
import { planListChange } from "./listChange";
import { bridgeQuickInput } from "./quickInputBridge";
import { clearContextKeys, setConfigLookup, setContextKey } from "./contextKeys";
import { applyDeclaredCommands, declaredCommands } from "./contributedCommands";
import { bridgeWindow } from "./windowBridge";
import { bridgeWorkspace, type WorkspaceUi } from "./workspaceBridge";
import { themeKind, workspaceDto } from "./workspaceDto";
import type { NodeProbe } from "../extensions/hostState";

// The extension host in the workbench: it starts when an enabled extension has code, follows the
// installed and disabled lists, the workspace, its trust, the settings and the theme, and offers
// the developer commands.

const MACHINE_ID_PREF = "exthost.machineId";

const backend: HostBackend = {
  node: async (nodePath) => (await api.exthost.exthostNode({ nodePath: nodePath ?? "" })) as NodeProbe,
  paths: async () => {
    const paths = (await api.exthost.exthostPaths()) as { appRoot?: string; dataDir?: string; webviewPort?: number };
    return { appRoot: paths.appRoot ?? "", dataDir: paths.dataDir ?? "", webviewPort: paths.webviewPort ?? 0 };
  },
  start: async (nodePath, onEvent) => (await api.exthost.exthostStart({ nodePath: nodePath ?? "" }, onEvent)) as HostStarted,
  send: (generation, messages) => api.exthost.exthostSend({ generation, messages }),
  stop: () => api.exthost.exthostStop(),
};

function enabledDescriptions(): ExtensionDescription[] {
  return enabledExtensions(vsixStore.get().installed, extensionsStore.get().disabled).map((e) => ({ id: e.id, dir: e.dir, manifest: e.manifest }));
}

function randomHex(bytes: number): string {
  return [...crypto.getRandomValues(new Uint8Array(bytes))].map((b) => b.toString(16).padStart(2, "0")).join("");
}

async function machineId(): Promise<string> {
  const stored = await getPref<unknown>(MACHINE_ID_PREF).catch(() => null);
  if (typeof stored === "string" && stored.length >= 16) return stored;
  const fresh = randomHex(32);
  await setPref(MACHINE_ID_PREF, fresh).catch(() => null);
  return fresh;
}

const documentTheme = () => themeKind(document.documentElement.getAttribute("data-theme") ?? "");

function currentWorkspace() {
  const roots = workspaceStore.get().info?.roots ?? [];
  return workspaceDto(roots, trustStore.get().state === "trusted");
}

function configuration(): InitContext["config"] {
  const { user, workspace } = settingsStore.get();
  return { user: { ...user }, workspace: { ...workspace } };
}

// The code editor, loaded before every start: the services that follow its models and register its
// providers must be on the connection before the host's first message.
let loadedEditor: typeof Monaco | null = null;

async function initContext(): Promise<InitContext> {
  const [info, id, shell, monaco] = await Promise.all([
    api.workspace.appStartupInfo().catch(() => null),
    machineId(),
    api.terminals.terminalDefaultShell().catch(() => null),
    loadMonaco().catch(() => null),
  ]);
  loadedEditor = monaco?.monaco ?? null;
  return {
    appVersion: info?.version ?? "0.0.0",
    machineId: id,
    shell: Array.isArray(shell) && typeof shell[0] === "string" ? shell[0] : "/bin/sh",
    themeKind: documentTheme(),
    workspace: currentWorkspace(),
    config: configuration(),
    languages: monaco ? monaco.monaco.languages.getLanguages().map((l) => l.id) : [],
  };
}

function showLog(): void {
  openToolPane("output", "Output");
  ui.showOutput(HOST_CHANNEL);
}

async function setMarkers(owner: string, path: string, markers: WireMarker[]): Promise<void> {
  const loaded = await loadMonaco().catch(() => null);
  const model = loaded?.monaco.editor.getModel(loaded.monaco.Uri.file(path));
  if (!model) return;
  const { monaco } = loaded!;
  const code = (c: WireMarker["code"]) => (typeof c === "object" ? { value: c.value, target: monaco.Uri.parse(c.target) } : c);
  monaco.editor.setModelMarkers(model, owner, markers.map((m) => ({ ...m, code: code(m.code) })));
}

const workspaceUi: WorkspaceUi = {
  editFile: async (path, edits) => {
    try {
      const doc = await openDoc(path);
      doc.model.applyEdits(edits.map((e) => ({ range: e.range, text: e.text })));
      return true;
    } catch {
      return false;
    }
  },
  mayEdit: (path) => workspaceRootFor(path) !== null || getDoc(path) !== undefined,
  save: async (path) => {
    const doc = getDoc(path);
    return doc ? saveDoc(doc) : false;
  },
  saveAll: () => saveAll(),
  open: async (path) => {
    try {
      await openDoc(path);
      return true;
    } catch {
      return false;
    }
  },
  setSetting: (scope, key, value) => setSettingValue(scope, key, value as SettingValue | undefined),
  secret: {
    get: async (extensionId, key) => {
      const value = await api.exthost.exthostSecretGet({ extensionId, key });
      return typeof value === "string" ? value : null;
    },
    store: async (extensionId, key, value) => void (await api.exthost.exthostSecretSet({ extensionId, key, value })),
    remove: async (extensionId, key) => void (await api.exthost.exthostSecretDelete({ extensionId, key })),
  },
  clipboard: { read: () => navigator.clipboard.readText(), write: (text) => navigator.clipboard.writeText(text) },
  openExternal: async (url) => {
    await api.workspace.shellOpenExternal({ url });
    return true;
  },
};

const SHOW_WAIT_MS = 2000;

/** The editor the workbench opened for a file, waited for up to two seconds. */
async function editorFor(monaco: typeof Monaco, path: string): Promise<Monaco.editor.ICodeEditor | null> {
  const deadline = Date.now() + SHOW_WAIT_MS;
  for (;;) {
    const found = monaco.editor.getEditors().find((e) => e.getModel()?.uri.scheme === "file" && e.getModel()?.uri.path === path);
    if (found || Date.now() > deadline) return found ?? null;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function editorWindowUi(monaco: typeof Monaco): EditorWindowUi {
  return {
    show: async (path, options) => {
      openFile(path, { preview: options.preview });
      const editor = await editorFor(monaco, path);
      if (!editor) return null;
      if (options.selection) {
        editor.setSelection(options.selection);
        editor.revealRangeInCenterIfOutsideViewport(options.selection);
      }
      if (!options.preserveFocus) editor.focus();
      // The host learns of the editor ("editors.update") before it gets its id.
      await new Promise((resolve) => setTimeout(resolve, 0));
      return editor.getId();
    },
    editor: (id) => monaco.editor.getEditors().find((e) => e.getId() === id) ?? null,
  };
}

let stopServices: (() => void)[] = [];

const docDirty = (model: Monaco.editor.ITextModel) => {
  const doc = allDocs().find((d) => (d.model as unknown) === model);
  return doc ? isDirty(doc) : false;
};

function installServices(rpc: Endpoint): void {
  const manifests = () => enabledDescriptions().map((e) => e.manifest);
  stopServices = [
    bridgeCommands(rpc, commands, (id) => contributedCommand(manifests(), id)),
    bridgeWindow(rpc, {
      message: (kind, text, actions, options) => notifyWithActions(kind, text, actions, options),
      progress: (title, options) => progressToast(title, options),
      showOutput: (channel) => {
        openToolPane("output", "Output");
        ui.showOutput(channel);
      },
      extensionName: (id) => (id ? (vsixStore.get().installed.find((e) => e.id.toLowerCase() === id.toLowerCase())?.displayName ?? id) : undefined),
    }),
    bridgeDiagnostics(rpc, (owner, path, markers) => void setMarkers(owner, path, markers)),
    bridgeQuickInput(rpc),
  ];
  bridgeWorkspace(rpc, workspaceUi);
  const monaco = loadedEditor;
  if (!monaco) return;
  bridgeEditorWindow(rpc, editorWindowUi(monaco));
  stopServices.push(
    mirrorDocuments(rpc, monaco.editor, (model) => docDirty(model)),
    mirrorEditors(rpc, monaco.editor),
    bridgeLanguageFeatures(rpc, monaco, (text) => notify("warning", text)),
    bridgeEditorLanguages(rpc, monaco),
    onDocSaved((doc) => {
      const uri = modelUri({ uri: monaco.Uri.file(doc.path) });
      if (uri) rpc.notify("docs.saved", uri);
    }),
  );
}

export const extensionHost = new ExtensionHost({
  backend,
  extensions: enabledDescriptions,
  nodePath: () => String(setting<string>("extensions.nodePath") ?? ""),
  context: initContext,
  install: installServices,
  afterStart: () => {},
  onStopped: () => {
    for (const stop of stopServices) stop();
    stopServices = [];
    clearContextKeys();
  },
  log: hostLog,
  crashNotice: () =>
    void notifyWithActions("error", "The extension host stopped unexpectedly three times in the last five minutes.", ["Restart Extension Host", "Show Log"], { source: "ZUVOFORGE" }).then((choice) => {
      if (choice === 0) void extensionHost.restart("restarted by the user");
      if (choice === 1) showLog();
    }),
  newSessionId: () => crypto.randomUUID(),
});

/** Runs a status item's command: through its reference in the host when it has one, with its arguments. */
export function runItemCommand(command: { id?: string; ref?: unknown } | undefined): void {
  if (!command?.id) return;
  const rpc = extensionHost.current();
  if (rpc && command.ref !== undefined && command.ref !== null) void rpc.call("commands.executeRef", command.ref).catch((e) => notify("error", String(e?.message ?? e)));
  else void commands.runById(command.id);
}

/** Runs a command in the host, starting the host when it is not running. */
async function runExtensionCommand(id: string, args: unknown[] = []): Promise<unknown> {
  const rpc = await extensionHost.ensure(`command ${id}`);
  if (!rpc) throw new Error(`The extension host is not running, so ${id} cannot run.`);
  return rpc.call("commands.execute", id, args);
}

function followExtensionLists(): void {
  let seen: ExtensionDescription[] | null = null;
  let declared: string[] = [];
  let declaredFor = "";
  const check = () => {
    if (!vsixStore.get().loaded || !extensionsStore.get().loaded) return;
    const now = enabledDescriptions();
    const signature = JSON.stringify(now.map((e) => [e.id, e.dir]));
    if (signature !== declaredFor) {
      declaredFor = signature;
      declared = applyDeclaredCommands(commands, declared, declaredCommands(now.map((e) => e.manifest), (id) => runExtensionCommand(id)));
    }
    if (seen === null) {
      seen = now;
      void extensionHost.start("startup");
      return;
    }
    const steps = planListChange(seen, now, extensionHost.current() !== null, hostStateStore.get().statuses);
    seen = now;
    for (const step of steps) {
      if (step.kind === "start") void extensionHost.start(step.reason);
      else if (step.kind === "restart") void extensionHost.restart(step.reason);
      else if (step.kind === "remove") void extensionHost.current()?.call("extensions.remove", step.ids).catch(() => null);
      else void extensionHost.current()?.call("extensions.add", step.added).then(storeStatuses).catch(() => null);
    }
  };
  vsixStore.subscribe(check);
  extensionsStore.subscribe(check);
  check();
}

function followWorkspace(): void {
  let root = firstRoot();
  let sent = JSON.stringify(currentWorkspace());
  const check = () => {
    const nextRoot = firstRoot();
    const changedFolder = (root ?? "").toLowerCase() !== (nextRoot ?? "").toLowerCase() && root !== null && nextRoot !== null;
    root = nextRoot;
    const dto = JSON.stringify(currentWorkspace());
    if (changedFolder && extensionHost.current()) {
      sent = dto;
      void extensionHost.restart("another folder was opened");
      return;
    }
    if (dto === sent) return;
    sent = dto;
    extensionHost.notifyHost("workspace.update", currentWorkspace());
  };
  workspaceStore.subscribe(check);
  trustStore.subscribe(check);
  onTrustChanged(check);
}

function followSettingsAndWindow(): void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let last = settingsStore.get();
  settingsStore.subscribe(() => {
    const next = settingsStore.get();
    if (next.user === last.user && next.workspace === last.workspace) return;
    last = next;
    if (timer) clearTimeout(timer);
    timer = setTimeout(() => extensionHost.notifyHost("config.update", configuration()), 50);
  });
  let kind = documentTheme();
  new MutationObserver(() => {
    const next = documentTheme();
    if (next === kind) return;
    kind = next;
    extensionHost.notifyHost("window.theme", next);
  }).observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme", "style"] });
  window.addEventListener("focus", () => extensionHost.notifyHost("window.state", true));
  window.addEventListener("blur", () => extensionHost.notifyHost("window.state", false));
  void listen<{ paths?: string[] }>("fs-changed", (payload) => extensionHost.notifyHost("fs.changed", payload));
}

export const installExtensionHost = once((): void => {
  setConfigLookup((key) => setting(key));
  commands.register([
    { id: "setContext", title: "setContext", hidden: true, run: (_target, key, value) => setContextKey(String(key), value) },
    { id: "workbench.action.restartExtensionHost", title: "Restart Extension Host", category: "Developer", run: () => void extensionHost.restart("restarted by the user") },
    { id: "zuvo.exthost.showLog", title: "Show Extension Host Log", category: "Developer", run: showLog },
    {
      id: "workbench.action.showRuntimeExtensions",
      title: "Show Running Extensions",
      category: "Developer",
      run: async () => {
        await commands.runById("workbench.view.extensions");
        setExtensionsSearch("@running");
      },
    },
  ]);
  followExtensionLists();
  followWorkspace();
  followSettingsAndWindow();
});
