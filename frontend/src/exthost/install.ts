import { commands } from "../commands/registry";
import { openToolPane } from "../dock/openToolPane";
import { dockStore } from "../dock/dock";
import { registerPaneContent } from "../dock/paneTypes";
import { registerPaneTab } from "../dock/paneTabs";
import { onDocSaved } from "../documents/registry";
import { hostStateStore, storeStatuses } from "../services/extensions/hostState";
import { once } from "../base/once";
import { extensionsStore } from "../settings/prefs";
import { contributedSettingsChanged, setContributedSettings, setting, settingsStore } from "../settings/useSettings";
import { configurationFiles, configurationStore, loadConfiguration, whenSettingValue } from "../settings/configuration";
import { declaredSettingKeys, extensionSettingsGroups, extensionSettingsStore } from "../settings/extensionSettings";
import { enabledExtensions, vsixStore } from "../services/extensions/vsixStore";
import { notify, notifyWithActions, progressToast } from "../ui/notify";
import { ui } from "../ui/useUi";
import { setExtensionsSearch } from "../services/extensions/sections";
import { onTrustChanged, trustStore } from "../workspace/trust";
import { firstRoot, workspaceStore } from "../workspace/workspaceStore";
import { listen } from "../ipc/events";
import { bridgeCommands, contributedCommand } from "./commandsBridge";
import { clearContextKeys, setConfigLookup, setContextKey } from "./contextKeys";
import { applyDeclaredCommands, declaredCommands } from "./contributedCommands";
import { bridgeDiagnostics } from "./diagnostics";
import { mirrorDocuments, modelUri } from "./documentsMirror";
import { mirrorEditors } from "./editorsMirror";
import { bridgeEditorWindow } from "./editorWindow";
import { bridgeEditorLanguages } from "./editorLanguages";
import type { Endpoint } from "./endpoint";
import { ExtensionHost, type ExtensionDescription, type HostPaths } from "./host";
import { backend, configuration, currentWorkspace, documentTheme, editorOfLastStart, enabledDescriptions, initContext } from "./hostInputs";
import { HOST_CHANNEL, hostLog } from "./hostLog";
import { bridgeLanguageFeatures } from "./languageFeatures";
import { planListChange } from "./listChange";
import { bridgeQuickInput } from "./quickInputBridge";
import { bridgeWindow } from "./windowBridge";
import { bridgeTreeViews } from "./treeViews";
import { installCustomEditors } from "./customEditors";
import { bridgeWebviews, restorePanels, themeChanged } from "./webviews";
import { containerCommands } from "./containerCommands";
import { WebviewPane, WebviewTabIcon } from "./WebviewPane";
import { bridgeWorkspace } from "./workspaceBridge";
import { docDirty, editorWindowUi, setMarkers, workspaceUi } from "./workbenchSide";

// The extension host in the workbench: it starts when an enabled extension has code, follows the
// installed and disabled lists, the workspace, its trust, the settings and the theme, and offers
// the developer commands.

function showLog(): void {
  openToolPane("output", "Output");
  ui.showOutput(HOST_CHANNEL);
}

let stopServices: (() => void)[] = [];
const moreServices: ((rpc: Endpoint) => () => void)[] = [];

/** A service of another feature that runs while the host does; answers its undoing. */
export function addHostService(install: (rpc: Endpoint) => () => void): void {
  moreServices.push(install);
}

function installServices(rpc: Endpoint, { webviewPort }: HostPaths): void {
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
    bridgeTreeViews(rpc),
    bridgeWebviews(rpc, webviewPort),
  ];
  for (const install of moreServices) stopServices.push(install(rpc));
  bridgeWorkspace(rpc, workspaceUi);
  const monaco = editorOfLastStart();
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
  afterStart: (rpc) => void restorePanels(rpc),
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
export async function runHostCommand(id: string, args: unknown[] = []): Promise<unknown> {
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
      const manifests = now.map((e) => e.manifest);
      const own = declaredCommands(manifests, (id, args) => runHostCommand(id, args));
      const showing = containerCommands(manifests).filter((c) => !own.some((o) => o.id === c.id));
      declared = applyDeclaredCommands(commands, declared, [...own, ...showing]);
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
      else void extensionHost.current()?.call("extensions.add", step.added).then((list) => storeStatuses(list, true)).catch(() => null);
    }
  };
  vsixStore.subscribe(check);
  extensionsStore.subscribe(check);
  check();
}

/** A folder's settings file may hold the keys of installed extensions: they are not reported as invalid. */
function followDeclaredSettings(): void {
  const listsLoaded = () => vsixStore.get().loaded && extensionsStore.get().loaded;
  setContributedSettings(() => (listsLoaded() ? declaredSettingKeys(enabledDescriptions().map((e) => e.manifest)) : null));
  const changed = () => {
    const groups = listsLoaded() ? extensionSettingsGroups(enabledExtensions(vsixStore.get().installed, extensionsStore.get().disabled)) : null;
    extensionSettingsStore.set({ groups });
    contributedSettingsChanged();
  };
  vsixStore.subscribe(changed);
  extensionsStore.subscribe(changed);
  changed();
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

const workspaceRoots = () => workspaceStore.get().info?.roots ?? [];

function followSettingsAndWindow(): void {
  // The extensions' configuration is read again whenever the settings, the roots or their files change.
  let last = settingsStore.get();
  settingsStore.subscribe(() => {
    const next = settingsStore.get();
    if (next.user === last.user && next.workspace === last.workspace && next.languages === last.languages) return;
    last = next;
    void loadConfiguration(workspaceRoots());
  });
  let roots = JSON.stringify(workspaceRoots());
  workspaceStore.subscribe(() => {
    const next = JSON.stringify(workspaceRoots());
    if (next === roots) return;
    roots = next;
    void loadConfiguration(workspaceRoots());
  });
  void listen<{ paths?: string[]; overflow?: boolean }>("fs-changed", (payload) => {
    const files = configurationFiles();
    if (payload?.overflow || payload?.paths?.some((path) => files.includes(path))) void loadConfiguration();
  });
  let timer: ReturnType<typeof setTimeout> | null = null;
  let version = configurationStore.get().version;
  configurationStore.subscribe(() => {
    if (configurationStore.get().version === version) return;
    version = configurationStore.get().version;
    if (timer) clearTimeout(timer);
    timer = setTimeout(() => extensionHost.notifyHost("config.update", configuration()), 50);
  });
  let kind = documentTheme();
  new MutationObserver(() => {
    const next = documentTheme();
    if (next === kind) return;
    kind = next;
    extensionHost.notifyHost("window.theme", next);
    themeChanged();
  }).observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme", "style"] });
  window.addEventListener("focus", () => extensionHost.notifyHost("window.state", true));
  window.addEventListener("blur", () => extensionHost.notifyHost("window.state", false));
  void listen<{ paths?: string[] }>("fs-changed", (payload) => extensionHost.notifyHost("fs.changed", payload));
}

export const installExtensionHost = once((): void => {
  setConfigLookup(whenSettingValue);
  registerPaneContent("webview", WebviewPane);
  registerPaneTab("webview", { Icon: WebviewTabIcon });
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
  followDeclaredSettings();
  followExtensionLists();
  followWorkspace();
  followSettingsAndWindow();
  installCustomEditors((reason) => extensionHost.ensure(reason));
  // A layout restored while the host runs brings its kept panels back at once.
  dockStore.subscribe(() => {
    const rpc = extensionHost.current();
    if (rpc && hostStateStore.get().state === "running") void restorePanels(rpc);
  });
});
