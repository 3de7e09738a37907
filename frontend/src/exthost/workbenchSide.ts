import type * as Monaco from "monaco-editor";
import { loadMonaco } from "../components/loaders";
import { openFile } from "../documents/openFile";
import { allDocs, getDoc, isDirty, openDoc, saveAll, saveDoc } from "../documents/registry";
import { api } from "../ipc/api";
import { updateConfiguration, USER, WORKSPACE } from "../settings/configuration";
import { configuration } from "./hostInputs";
import { workspaceRootFor } from "../workspace/workspaceStore";
import type { WireMarker } from "./diagnostics";
import type { EditorWindowUi } from "./editorWindow";
import type { WorkspaceUi } from "./workspaceBridge";

// The workbench's side of the services extensions call: documents, settings, secrets, the
// clipboard, links, markers on open editors and the code editors themselves.

export const docDirty = (model: Monaco.editor.ITextModel) => {
  const doc = allDocs().find((d) => (d.model as unknown) === model);
  return doc ? isDirty(doc) : false;
};

export async function setMarkers(owner: string, path: string, markers: WireMarker[]): Promise<void> {
  const loaded = await loadMonaco().catch(() => null);
  const model = loaded?.monaco.editor.getModel(loaded.monaco.Uri.file(path));
  if (!model) return;
  const { monaco } = loaded!;
  const code = (c: WireMarker["code"]) => (typeof c === "object" ? { value: c.value, target: monaco.Uri.parse(c.target) } : c);
  monaco.editor.setModelMarkers(model, owner, markers.map((m) => ({ ...m, code: code(m.code) })));
}

export const workspaceUi: WorkspaceUi = {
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
  setSetting: (scope, key, value, language) => updateConfiguration(key, value, scope === "user" ? USER : WORKSPACE, language),
  configuration,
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

export function editorWindowUi(monaco: typeof Monaco): EditorWindowUi {
  return {
    show: async (path, options) => {
      openFile(path, { preview: options.preview, asText: true });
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
