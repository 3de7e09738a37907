import { registerPaneContent } from "../dock/paneTypes";
import { registerSideView } from "../ui/sideViews";
import SessionsPane from "./SessionsList";
import { WorkspacesActions, WorkspacesView } from "./WorkspacesView";

// Wires the agent views into the workbench: the sessions pane and the Workspaces side view.

let installed = false;

export function installAgentViews(): void {
  if (installed) return;
  installed = true;
  registerPaneContent("sessions", SessionsPane);
  registerSideView("workspaces", WorkspacesView, WorkspacesActions);
}
