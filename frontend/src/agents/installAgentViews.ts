import { registerPaneContent } from "../dock/paneTypes";
import { registerSideView } from "../ui/sideViews";
import ReviewPane from "./ReviewPane";
import SessionsPane from "./SessionsList";
import { TeamActions, TeamView } from "./TeamView";
import { WorkspacesActions, WorkspacesView } from "./WorkspacesView";
import { once } from "../base/once";

// Wires the agent views into the workbench: the sessions and review panes and the Workspaces side view.

export const installAgentViews = once((): void => {
  registerPaneContent("sessions", SessionsPane);
  registerPaneContent("review", ReviewPane);
  registerSideView("workspaces", WorkspacesView, WorkspacesActions);
  registerSideView("team", TeamView, TeamActions);
});
