import type { WorkbenchCommand } from "../commands/registry";
import { uiStore, ui } from "../ui/useUi";
import { CONTAINER_LOCATIONS as LOCATIONS, type ContainerLocation } from "./ExtensionContainers";

// The commands that show extensions' views: "workbench.view.extension.<container id>" for each
// container and "<view id>.focus" for each view. Extensions run them to bring their views forward.

// The built-in side-bar views that take extensions' views as sections.
const BUILT_IN: Readonly<Record<string, string>> = { explorer: "explorer", scm: "scm" };

interface Manifest {
  contributes?: { viewsContainers?: Record<string, unknown>; views?: Record<string, unknown> };
}

/** Shows a container where it lives: the secondary side bar's there, the others in the side bar. */
function show(container: string, location: ContainerLocation | "builtin"): void {
  if (location === "secondarySidebar") ui.showRightDockView(`ext:${container}`);
  else uiStore.update({ sidebarVisible: true, sidebarView: location === "builtin" ? BUILT_IN[container] : `ext:${container}` });
}

export function containerCommands(manifests: readonly unknown[]): WorkbenchCommand[] {
  const located = new Map<string, ContainerLocation>();
  const out: WorkbenchCommand[] = [];
  for (const manifest of manifests) {
    const declared = (manifest as Manifest | null)?.contributes?.viewsContainers;
    for (const location of LOCATIONS) {
      const list = declared?.[location];
      for (const c of Array.isArray(list) ? (list as { id?: unknown; title?: unknown }[]) : []) {
        if (typeof c?.id !== "string" || located.has(c.id)) continue;
        located.set(c.id, location);
        const id = c.id;
        out.push({ id: `workbench.view.extension.${id}`, title: `Show ${typeof c.title === "string" && c.title ? c.title : id}`, hidden: true, run: () => show(id, location) });
      }
    }
  }
  const seen = new Set<string>();
  for (const manifest of manifests) {
    const views = (manifest as Manifest | null)?.contributes?.views ?? {};
    for (const [container, list] of Object.entries(views)) {
      const location = container in BUILT_IN ? "builtin" : located.get(container);
      if (!location || !Array.isArray(list)) continue;
      for (const v of list as { id?: unknown; name?: unknown }[]) {
        if (typeof v?.id !== "string" || seen.has(v.id)) continue;
        seen.add(v.id);
        out.push({ id: `${v.id}.focus`, title: `Focus on ${typeof v.name === "string" && v.name ? v.name : v.id} View`, hidden: true, run: () => show(container, location) });
      }
    }
  }
  return out;
}
