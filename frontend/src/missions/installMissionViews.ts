import { once } from "../base/once";
import { commands } from "../commands/registry";
import { lazyPane } from "../dock/lazyPane";
import { registerPaneContent } from "../dock/paneTypes";
import { registerSideView } from "../ui/sideViews";
import { workspaceStore } from "../workspace/workspaceStore";
import { openMission, toggleMissionPane } from "./missionActions";
import { MissionsActions, MissionsView } from "./MissionsView";

// Wires the VANTOR side view, the mission pane and its commands into the workbench.

const folderOpen = () => workspaceStore.get().info !== null;

export const installMissionViews = once((): void => {
  registerSideView("vantor", MissionsView, MissionsActions);
  registerPaneContent("vantor", lazyPane(() => import("./MissionPane")));
  commands.register([
    { id: "zuvo.vantor.new", title: "New Mission…", category: "VANTOR", when: folderOpen, run: () => openMission(null) },
    { id: "zuvo.vantor.toggle", title: "Toggle Mission Pane", category: "VANTOR", run: () => toggleMissionPane() },
  ]);
});
