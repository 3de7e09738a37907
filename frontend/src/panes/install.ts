import { lazyPane } from "../dock/lazyPane";
import { registerPaneContent } from "../dock/paneTypes";
import { once } from "../base/once";

// Wires the tool panes that need nothing but their parameters into the canvas.

export const installToolPanes = once((): void => {
  registerPaneContent("diff", lazyPane(() => import("./compare/ComparePane")));
  registerPaneContent("output", lazyPane(() => import("./output/OutputPane")));
  registerPaneContent("browser", lazyPane(() => import("./browser/BrowserPane")));
});
