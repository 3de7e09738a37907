import type * as Monaco from "monaco-editor";
import { loadMonaco } from "../components/loaders";
import { enabledExtensions, vsixStore } from "../services/extensions/vsixStore";
import type { NodeProbe } from "../services/extensions/hostState";
import { api } from "../ipc/api";
import { extensionsStore, getPref, setPref } from "../settings/prefs";
import { configurationStore, loadConfiguration } from "../settings/configuration";
import { trustStore } from "../workspace/trust";
import { workspaceStore } from "../workspace/workspaceStore";
import type { ExtensionDescription, HostBackend, HostStarted, InitContext } from "./host";
import { extensionLanguageIds } from "../base/languageIds";
import { themeKind, workspaceDto } from "./workspaceDto";

// What a start of the host takes from the program: the back end's commands, the enabled
// extensions, and the rest of the first message (machine id, shell, theme, workspace, settings,
// the editor's languages).

const MACHINE_ID_PREF = "exthost.machineId";

export const backend: HostBackend = {
  node: async (nodePath) => (await api.exthost.exthostNode({ nodePath: nodePath ?? "" })) as NodeProbe,
  paths: async () => {
    const paths = (await api.exthost.exthostPaths()) as { appRoot?: string; dataDir?: string; webviewPort?: number };
    return { appRoot: paths.appRoot ?? "", dataDir: paths.dataDir ?? "", webviewPort: paths.webviewPort ?? 0 };
  },
  start: async (nodePath, onEvent) => (await api.exthost.exthostStart({ nodePath: nodePath ?? "" }, onEvent)) as HostStarted,
  send: (generation, messages) => api.exthost.exthostSend({ generation, messages }),
  stop: () => api.exthost.exthostStop(),
};

export function enabledDescriptions(): ExtensionDescription[] {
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

export const documentTheme = () => themeKind(document.documentElement.getAttribute("data-theme") ?? "");

export function currentWorkspace() {
  const roots = workspaceStore.get().info?.roots ?? [];
  return workspaceDto(roots, trustStore.get().state === "trusted");
}

export function configuration(): InitContext["config"] {
  const { user, workspace } = configurationStore.get();
  return { user, workspace };
}

// The code editor, loaded before every start: the services that follow its models and register its
// providers must be on the connection before the host's first message.
let loadedEditor: typeof Monaco | null = null;

export const editorOfLastStart = () => loadedEditor;

export async function initContext(): Promise<InitContext> {
  const [info, id, shell, monaco] = await Promise.all([
    api.workspace.appStartupInfo().catch(() => null),
    machineId(),
    api.terminals.terminalDefaultShell().catch(() => null),
    loadMonaco().catch(() => null),
    loadConfiguration(workspaceStore.get().info?.roots ?? []),
  ]);
  loadedEditor = monaco?.monaco ?? null;
  return {
    appVersion: info?.version ?? "0.0.0",
    machineId: id,
    shell: Array.isArray(shell) && typeof shell[0] === "string" ? shell[0] : "/bin/sh",
    themeKind: documentTheme(),
    workspace: currentWorkspace(),
    config: configuration(),
    languages: monaco ? extensionLanguageIds(monaco.monaco.languages.getLanguages().map((l) => l.id)) : [],
  };
}
