import { fileMatches } from "../base/glob";
import { setFileOpener, type OpenChoice } from "../documents/fileOpeners";
import { enabledExtensions, vsixStore } from "../services/extensions/vsixStore";
import { extensionsStore } from "../settings/prefs";
import { notify } from "../ui/notify";
import type { Endpoint } from "./endpoint";
import { customEditorPane } from "./webviews";
import { hostFileUri } from "./workspaceDto";

// Extensions' custom editors ("customEditors"): a file whose name matches an editor's selector
// opens in it when its priority is "default", and any matching editor is offered by Open With.

export interface CustomEditorChoice extends OpenChoice {
  extensionId: string;
}

interface Declared {
  viewType?: unknown;
  displayName?: unknown;
  selector?: unknown;
  priority?: unknown;
}

export function customEditorChoices(extensions: readonly { id: string; manifest: unknown }[], path: string): CustomEditorChoice[] {
  const out: CustomEditorChoice[] = [];
  for (const extension of extensions) {
    const list = (extension.manifest as { contributes?: { customEditors?: unknown } } | null)?.contributes?.customEditors;
    if (!Array.isArray(list)) continue;
    for (const editor of list as Declared[]) {
      if (typeof editor?.viewType !== "string" || !Array.isArray(editor.selector)) continue;
      const matches = (editor.selector as { filenamePattern?: unknown }[]).some((s) => typeof s?.filenamePattern === "string" && fileMatches(s.filenamePattern, path));
      if (!matches || out.some((o) => o.id === editor.viewType)) continue;
      const label = typeof editor.displayName === "string" && editor.displayName ? editor.displayName : editor.viewType;
      out.push({ id: editor.viewType, label, isDefault: editor.priority !== "option", extensionId: extension.id });
    }
  }
  return out;
}

function currentChoices(path: string): CustomEditorChoice[] {
  return customEditorChoices(enabledExtensions(vsixStore.get().installed, extensionsStore.get().disabled), path);
}

/** Starts the host for the editor, activates its extension, then shows the editor's pane. */
async function openCustomEditor(ensure: (reason: string) => Promise<Endpoint | null>, viewType: string, path: string): Promise<void> {
  const choice = currentChoices(path).find((c) => c.id === viewType);
  if (!choice) return;
  const rpc = await ensure(`custom editor ${viewType}`);
  if (!rpc) {
    notify("error", `The extension host is not running, so ${choice.label} cannot open ${path}.`);
    return;
  }
  await rpc.call("activate", `onCustomEditor:${viewType}`).catch(() => null);
  customEditorPane(viewType, choice.extensionId, hostFileUri(path), path.slice(path.lastIndexOf("/") + 1));
}

/** Offers custom editors to the file openers; `ensure` starts the host when it is not running. */
export function installCustomEditors(ensure: (reason: string) => Promise<Endpoint | null>): () => void {
  return setFileOpener({
    choices: currentChoices,
    open: (viewType, path) => void openCustomEditor(ensure, viewType, path),
  });
}
