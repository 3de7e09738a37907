import { registerPaneContent } from "../dock/paneTypes";
import { registerSideView } from "../ui/sideViews";
import SessionsPane from "./SessionsList";
import { TeamActions, TeamView } from "./TeamView";
import { WorkspacesActions, WorkspacesView } from "./WorkspacesView";
import { once } from "../base/once";

// Wires the agent views into the workbench: the sessions pane and the Workspaces side view.

export const installAgentViews = once((): void => {
  registerPaneContent("sessions", SessionsPane);
  registerSideView("workspaces", WorkspacesView, WorkspacesActions);
  registerSideView("team", TeamView, TeamActions);
});
