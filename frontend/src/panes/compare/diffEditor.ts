import type * as Monaco from "monaco-editor";
import { editorOptionsFromSettings } from "../../editor/editorOptions";
import { settingsStore } from "../../settings/useSettings";

// A side-by-side diff editor of two models that follows the editor settings; the function disposes it.
export function openDiffEditor(
  monaco: typeof Monaco,
  host: HTMLElement,
  models: { original: Monaco.editor.ITextModel; modified: Monaco.editor.ITextModel },
  readOnly: boolean,
): { editor: Monaco.editor.IStandaloneDiffEditor; dispose: () => void } {
  const editor = monaco.editor.createDiffEditor(host, {
    ...editorOptionsFromSettings(),
    originalEditable: false,
    readOnly,
    ignoreTrimWhitespace: false,
    renderSideBySide: true,
  });
  editor.setModel(models);
  const unsubscribe = settingsStore.subscribe(() => editor.updateOptions(editorOptionsFromSettings()));
  return {
    editor,
    dispose: () => {
      unsubscribe();
      editor.dispose();
    },
  };
}
