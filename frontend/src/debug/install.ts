import { once } from "../base/once";
import { commands } from "../commands/registry";
import { registerPaneContent } from "../dock/paneTypes";
import { registerSideView } from "../ui/sideViews";
import { startBreakpointGlyphs } from "./breakpointGlyphs";
import { startBreakpointStore } from "./breakpointStore";
import { debugCommands, openLaunchJson } from "./debugCommands";
import { DebugConsolePane } from "./DebugConsolePane";
import { debugStore, isDebugging } from "./debugStore";
import { setLaunchJsonOpener, startSendingBreakpoints } from "./liveDebug";
import { RunAndDebugActions, RunAndDebugView } from "./RunAndDebugView";

// The workbench installs debugging once: its commands, views, panes and the breakpoints' upkeep.
export const installDebug = once((): void => {
  commands.register(debugCommands());
  setLaunchJsonOpener((type) => void openLaunchJson(type));
  registerSideView("debug", RunAndDebugView, RunAndDebugActions);
  registerPaneContent("debugConsole", DebugConsolePane);
  startBreakpointStore();
  startSendingBreakpoints();
  startBreakpointGlyphs();
  const mark = () => document.documentElement.setAttribute("data-debugging", isDebugging() ? "true" : "false");
  debugStore.subscribe(mark);
  mark();
});
