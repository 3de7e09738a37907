import { once } from "../../base/once";
import { registerPaneContent } from "../../dock/paneTypes";
import { registerSideView } from "../../ui/sideViews";
import { ExtensionDetailsPane, ExtensionsActions, ExtensionsView } from "./ExtensionsView";

// Wires the Extensions side view (its activity entry shows once it registers) and the details pane.

export const installExtensionsView = once((): void => {
  registerSideView("extensions", ExtensionsView, ExtensionsActions);
  registerPaneContent("extension", ExtensionDetailsPane);
});
