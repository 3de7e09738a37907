import { createDockview, type DockviewApi, type IContentRenderer } from "dockview";
import "dockview/dist/styles/dockview.css";
import "./paneLayers.css";
import { GroupActionsRenderer } from "./GroupActions";
import { PaneTabRenderer } from "./PaneTab";

// The docking library and what it draws with, in a chunk of its own: the shell is drawn first and
// the library is run after, while the start-up page is already on screen.

export function createCanvasDock(element: HTMLElement, createPane: (type: string) => IContentRenderer): DockviewApi {
  return createDockview(element, {
    createComponent: (options) => createPane(options.name),
    defaultTabComponent: "zuvo",
    createTabComponent: () => new PaneTabRenderer(),
    createRightHeaderActionComponent: (group) => new GroupActionsRenderer(group),
    // The theme's class goes on the whole shell, so the bottom panel (an edge group outside the
    // grid) takes the workbench colours too.
    theme: { name: "zuvo", className: "dockview-theme-zuvo", gap: 0, dndOverlayMounting: "absolute" },
    disableFloatingGroups: false,
    noPanelsOverlay: "emptyGroup",
  });
}
