import { commands } from "../commands/registry";
import { dockApi, dockStore } from "../dock/dock";
import { lazyPane } from "../dock/lazyPane";
import { registerPaneTab } from "../dock/paneTabs";
import { registerPaneContent } from "../dock/paneTypes";
import { addUnsavedGuard, onWorkspaceChanged } from "../workspace/workspace";
import { installDocPaneClosers } from "./closeDocPane";
import { confirmDiscardAll } from "./confirmDiscard";
import { editorTab } from "./editorTab";
import { fileCommands } from "./fileCommands";
import { keepPreviewOnEdit } from "./openFile";
import { releaseDocs } from "./paneDocs";
import { saveOnFocusChange, setOnEdited } from "./registry";
import { once } from "../base/once";

// Wires the documents and their panes into the workbench: pane contents, the file commands,
// workspace switches and unsaved-work questions.

function releaseOnPaneClose(): void {
  let hooked: unknown = null;
  const hook = () => {
    const dock = dockApi();
    if (!dock || dock === hooked) return;
    hooked = dock;
    dock.onDidRemovePanel(() => queueMicrotask(() => releaseDocs()));
  };
  dockStore.subscribe(hook);
  hook();
}

export const installDocumentViews = once((): void => {
  registerPaneContent("editor", lazyPane(() => import("./EditorPane")));
  registerPaneTab("editor", editorTab);
  registerPaneContent("problems", lazyPane(() => import("./ProblemsPane")));
  commands.register(fileCommands());

  onWorkspaceChanged(() => releaseDocs({ discardDirty: true }));
  addUnsavedGuard(confirmDiscardAll);
  installDocPaneClosers();
  releaseOnPaneClose();
  setOnEdited((doc) => keepPreviewOnEdit(doc.path));
  window.addEventListener("blur", () => saveOnFocusChange());
});
