import { lazyPane } from "../dock/lazyPane";
import { registerPaneContent } from "../dock/paneTypes";

// Wires the tool panes that need nothing but their parameters into the canvas.

let installed = false;

export function installToolPanes(): void {
  if (installed) return;
  installed = true;
  registerPaneContent("diff", lazyPane(() => import("./compare/ComparePane")));
  registerPaneContent("output", lazyPane(() => import("./output/OutputPane")));
}
