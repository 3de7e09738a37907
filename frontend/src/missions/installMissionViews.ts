import { once } from "../base/once";
import { registerPaneContent } from "../dock/paneTypes";
import { registerSideView } from "../ui/sideViews";
import MissionPane from "./MissionPane";
import { MissionsActions, MissionsView } from "./MissionsView";

// Wires the VANTOR side view and the mission pane into the workbench.

export const installMissionViews = once((): void => {
  registerSideView("vantor", MissionsView, MissionsActions);
  registerPaneContent("vantor", MissionPane);
});
