import { Puzzle } from "lucide-react";
import { useEffect, useMemo } from "react";
import { useStore } from "../store/store";
import { codiconOf } from "../ui/Codicon";
import { ui, uiStore, useUi } from "../ui/useUi";
import { contextKeysStore } from "./contextKeys";
import { extensionIcon, type ExtensionIcon } from "./extensionIcons";
import { ExtIcon } from "./ExtensionIcon";
import { contributedViews, ExtensionViews, useContributedViews, useMenuSources, ViewTitleActions } from "./ExtensionViews";
import type { MenuSource } from "./viewMenus";

// View containers of their own that extensions add. Those of the activity bar and the panel get an
// activity-bar button each (while one of its views' `when` holds) opening the side bar at
// "ext:<container id>"; those of the secondary side bar are tabs there beside Agent Activity.

/** Where a manifest's `viewsContainers` puts a container. */
export type ContainerLocation = "activitybar" | "panel" | "secondarySidebar";
export const CONTAINER_LOCATIONS: readonly ContainerLocation[] = ["activitybar", "panel", "secondarySidebar"];

export interface ViewContainer {
  id: string;
  title: string;
  icon?: ExtensionIcon;
  location: ContainerLocation;
}

const KEY_PREFIX = "ext:";

export const isExtensionContainerKey = (key: string) => key.startsWith(KEY_PREFIX);

/** The containers of the enabled extensions that have a view to show; the first of an id wins. */
export function viewContainers(sources: readonly MenuSource[]): ViewContainer[] {
  const out: ViewContainer[] = [];
  for (const source of sources) {
    const declared = (source.manifest as { contributes?: { viewsContainers?: Record<string, unknown> } } | null)?.contributes?.viewsContainers;
    for (const location of CONTAINER_LOCATIONS) {
      const list = declared?.[location];
      if (!Array.isArray(list)) continue;
      for (const c of list as { id?: unknown; title?: unknown; icon?: unknown }[]) {
        if (typeof c?.id !== "string" || !/^[A-Za-z0-9_.-]+$/.test(c.id) || out.some((o) => o.id === c.id)) continue;
        if (contributedViews(sources, c.id).length === 0) continue;
        out.push({ id: c.id, title: typeof c.title === "string" && c.title ? c.title : c.id, icon: extensionIcon(c.icon, source.dir), location });
      }
    }
  }
  return out;
}

/** The containers the primary side bar shows: the activity bar's and the panel's. */
export const activityContainers = (sources: readonly MenuSource[]) => viewContainers(sources).filter((c) => c.location !== "secondarySidebar");

function useContainers(): ViewContainer[] {
  const sources = useMenuSources();
  const version = useStore(contextKeysStore, (s) => s.version);
  return useMemo(() => {
    void version;
    return viewContainers(sources);
  }, [sources, version]);
}

const useActivityContainers = () => useContainers().filter((c) => c.location !== "secondarySidebar");

/** The secondary side bar's extension containers, in declaration order. */
export const useSecondaryContainers = () => useContainers().filter((c) => c.location === "secondarySidebar");

/**
 * A secondary side bar container chosen in the primary side bar (a saved layout, a command) moves
 * to the secondary side bar, and the primary one goes back to the Explorer.
 */
export function useSecondaryContainerMove(): void {
  const containers = useSecondaryContainers();
  const view = useUi((s) => s.sidebarView);
  useEffect(() => {
    if (!isExtensionContainerKey(view) || !containers.some((c) => KEY_PREFIX + c.id === view)) return;
    ui.showRightDockView(view);
    uiStore.update({ sidebarView: "explorer" });
  }, [view, containers]);
}

/** Whether an icon draws: a theme icon the workbench has no picture for would leave the button blank. */
const drawable = (icon: ExtensionIcon | undefined): icon is ExtensionIcon => !!icon && (!("codicon" in icon) || codiconOf(icon.codicon) !== undefined);

export function ExtensionActivityButtons() {
  const containers = useActivityContainers();
  const shown = useUi((s) => (s.sidebarVisible ? s.sidebarView : null));
  return containers.map((c) => (
    <button key={c.id} type="button" className="zv-activity-btn" title={c.title} aria-label={c.title} aria-pressed={shown === KEY_PREFIX + c.id} tabIndex={-1}
      data-container={c.id} onClick={() => ui.showSidebarView(KEY_PREFIX + c.id)}>
      {drawable(c.icon) ? <ExtIcon icon={c.icon} size={20} /> : <Puzzle size={20} strokeWidth={1.6} />}
    </button>
  ));
}

/** The side bar's title of a container: with one view "<container>: <view>", upper-cased. */
export function useExtensionContainerTitle(key: string): string {
  const containers = useContainers();
  const id = key.slice(KEY_PREFIX.length);
  const views = useContributedViews(id);
  const container = containers.find((c) => c.id === id);
  if (!container) return "Extension";
  return views.length === 1 ? `${container.title}: ${views[0].name}`.toUpperCase() : container.title;
}

/** The title buttons of a container whose only view shows without its own header. */
export function ExtensionContainerActions({ containerKey }: { containerKey: string }) {
  const views = useContributedViews(containerKey.slice(KEY_PREFIX.length));
  return views.length === 1 ? <ViewTitleActions viewId={views[0].id} /> : null;
}

export function ExtensionContainerView({ containerKey }: { containerKey: string }) {
  const id = containerKey.slice(KEY_PREFIX.length);
  const views = useContributedViews(id);
  if (views.length === 0) return <div className="zv-empty-note">This view's extension is not enabled.</div>;
  return (
    <div className="zv-ext-container">
      <ExtensionViews container={id} sole />
    </div>
  );
}
