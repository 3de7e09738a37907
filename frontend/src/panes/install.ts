import { lazyPane } from "../dock/lazyPane";
import { registerPaneContent } from "../dock/paneTypes";
import { once } from "../base/once";
import { commands } from "../commands/registry";
import { pdfCommands } from "./pdf/pdfCommands";

// Wires the tool panes that need nothing but their parameters into the canvas, and the commands
// of the PDF viewer, which shows inside editor panes.

export const installToolPanes = once((): void => {
  registerPaneContent("diff", lazyPane(() => import("./compare/ComparePane")));
  registerPaneContent("output", lazyPane(() => import("./output/OutputPane")));
  registerPaneContent("browser", lazyPane(() => import("./browser/BrowserPane")));
  commands.register(pdfCommands());
});
