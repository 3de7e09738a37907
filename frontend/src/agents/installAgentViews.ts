import { registerPaneContent } from "../dock/paneTypes";
import { registerSideView } from "../ui/sideViews";
import ReviewPane from "./ReviewPane";
import SessionsPane from "./SessionsList";
import { TeamActions, TeamView } from "./TeamView";
import { WorkspacesActions, WorkspacesView } from "./WorkspacesView";
import { once } from "../base/once";
import { registerAgentLauncher } from "../services/agentLauncher";
import { launchAgents } from "./launchAgents";

// Wires the agent views into the workbench: the sessions and review panes, the Workspaces side view,
// and the launcher as the road by which agent panes start further agents.

export const installAgentViews = once((): void => {
  registerPaneContent("sessions", SessionsPane);
  registerPaneContent("review", ReviewPane);
  registerSideView("workspaces", WorkspacesView, WorkspacesActions);
  registerSideView("team", TeamView, TeamActions);
  registerAgentLauncher((requests) => launchAgents(requests));
});
