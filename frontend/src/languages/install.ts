import type * as Monaco from "monaco-editor";
import { once } from "../base/once";
import { loadMonaco } from "../components/loaders";
import { openDoc } from "../documents/registry";
import { api } from "../ipc/api";
import { extensionsStore, serverExtensionId } from "../settings/prefs";
import { setting, settingsStore } from "../settings/useSettings";
import { notify } from "../ui/notify";
import { loadTrust, onTrustChanged } from "../workspace/trust";
import { firstRoot, workspaceStore } from "../workspace/workspaceStore";
import type { LanguageClient } from "./client";
import { monacoDocuments, monacoMarkers } from "./monacoDocuments";
import { editorRange, registerFeatures } from "./providers";
import { logServerLine, showServerState } from "./serverLog";
import { languageServers, reset, setServerDisabled, setServersHost, type ServersHost } from "./serverStore";
import { skippedOperationsWarning, textEditsOf } from "./workspaceEdit";
import type { WorkspaceEdit } from "./protocol";

// Language servers in the workbench: the store follows the workspace's first root, its trust, the
// setting `lsp.enabled` and the Extensions view's list of disabled servers.

async function applyWorkspaceEdit(edit: WorkspaceEdit, client: LanguageClient): Promise<boolean> {
  const cut = textEditsOf(edit, client.root);
  if (cut.skippedFileOperations > 0) notify("warning", skippedOperationsWarning(client.serverInfo?.name ?? client.server.name, cut.skippedFileOperations));
  let applied = cut.skippedOutside === 0 && cut.skippedFileOperations === 0;
  for (const [path, edits] of cut.edits) {
    try {
      const doc = await openDoc(path);
      doc.model.applyEdits(edits.map((e) => ({ range: editorRange(e.range), text: e.newText })));
    } catch {
      applied = false;
    }
  }
  return applied;
}

/** The editor's own TypeScript and JavaScript services step aside while the typescript server runs. */
function followTypeScriptServer(monaco: typeof Monaco): void {
  let off = false;
  languageServers.subscribe(() => {
    const state = languageServers.get().servers.typescript?.state;
    const next = state === "running" || state === "starting";
    if (next === off) return;
    off = next;
    const on = !off;
    const modes = {
      completionItems: on, hovers: on, documentSymbols: on, definitions: on, references: on, documentHighlights: on, rename: on, diagnostics: on,
      documentRangeFormattingEdits: on, signatureHelp: on, onTypeFormattingEdits: on, codeActions: on, inlayHints: on,
    };
    for (const defaults of [monaco.typescript.typescriptDefaults, monaco.typescript.javascriptDefaults]) defaults.setModeConfiguration(modes);
  });
}

export const installLanguageServers = once((): void => {
  // The code editor's chunk loads only once a server waits for documents.
  let editorParts: Pick<ServersHost, "documents" | "markers" | "features"> | null = null;
  const loadEditorParts = async () => {
    if (editorParts) return;
    const { monaco } = await loadMonaco();
    editorParts ??= {
      documents: monacoDocuments(monaco),
      markers: monacoMarkers(monaco),
      features: (client) => registerFeatures(monaco, client, (message) => notify("warning", message)),
    };
    followTypeScriptServer(monaco);
  };
  const parts = () => {
    if (!editorParts) throw new Error("the code editor is not loaded yet");
    return editorParts;
  };
  setServersHost({
    servers: () => api.lsp.servers(),
    transport: {
      start: (serverId, root, onEvent) => api.lsp.start({ serverId, root }, onEvent),
      send: (session, message) => api.lsp.send({ session, message }),
      stop: (session) => api.lsp.stop({ session }),
    },
    ready: loadEditorParts,
    get documents() {
      return parts().documents;
    },
    get markers() {
      return parts().markers;
    },
    features: (client) => parts().features(client),
    enabled: () => setting<boolean>("lsp.enabled") !== false,
    trusted: async (root) => (await loadTrust(root)) === "trusted",
    disabled: (id) => extensionsStore.get().disabled.includes(serverExtensionId(id)),
    log: logServerLine,
    changed: showServerState,
    tracing: () => setting<boolean>("lsp.trace") === true,
    toast: (kind, message) => notify(kind, message),
    applyEdit: applyWorkspaceEdit,
  });

  let root = firstRoot();
  void reset(root);
  workspaceStore.subscribe(() => {
    if (firstRoot() === root) return;
    root = firstRoot();
    void reset(root);
  });
  onTrustChanged(() => void reset(firstRoot()));
  let enabled = setting<boolean>("lsp.enabled") !== false;
  settingsStore.subscribe(() => {
    const next = setting<boolean>("lsp.enabled") !== false;
    if (next === enabled) return;
    enabled = next;
    void reset(firstRoot());
  });
  let disabled = extensionsStore.get().disabled;
  extensionsStore.subscribe(() => {
    const next = extensionsStore.get().disabled;
    if (next === disabled) return;
    for (const id of Object.keys(languageServers.get().servers)) {
      const key = serverExtensionId(id);
      if (next.includes(key) !== disabled.includes(key)) void setServerDisabled(id, next.includes(key));
    }
    disabled = next;
  });
});
