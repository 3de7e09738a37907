import { lazy, Suspense } from "react";
import { registerPaneSplitter, setSplitWithoutPane } from "../dock/dock";
import { registerPaneCloser } from "../dock/paneClose";
import { registerPaneTab } from "../dock/paneTabs";
import { registerPaneContent, type PaneProps } from "../dock/paneTypes";
import { requestClosePane } from "./closeSessionPane";
import { openTerminal, splitTerminal } from "./openTerminal";
import { sessionTab } from "./sessionTab";
import { once } from "../base/once";
import { reportTurnFinished } from "../panes/messageTargets";
import { onAgentFinished } from "../sessions/useAgentActivity";

// Wires session panes into the canvas: their content (a chunk of its own, with the emulator), their
// tab, the questions on closing, and what splitting one opens.

const SessionPane = lazy(() => import("./SessionPane"));

function LazySessionPane(props: PaneProps) {
  return (
    <Suspense fallback={null}>
      <SessionPane {...props} />
    </Suspense>
  );
}

export const installTerminalViews = once((): void => {
  registerPaneContent("session", LazySessionPane);
  registerPaneTab("session", sessionTab);
  registerPaneCloser("session", requestClosePane);
  registerPaneSplitter("session", splitTerminal);
  setSplitWithoutPane((direction) => void openTerminal(direction));
  onAgentFinished(reportTurnFinished);
});
