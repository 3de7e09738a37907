import { Puzzle } from "lucide-react";
import { useMemo } from "react";
import { useStore } from "../store/store";
import { ui, useUi } from "../ui/useUi";
import { contextKeysStore } from "./contextKeys";
import { extensionIcon, type ExtensionIcon } from "./extensionIcons";
import { ExtIcon } from "./ExtensionIcon";
import { contributedViews, ExtensionViews, useContributedViews, useMenuSources, ViewTitleActions } from "./ExtensionViews";
import type { MenuSource } from "./viewMenus";

// View containers of their own that extensions add to the activity bar: a button each (while one
// of its views' `when` holds) opening the side bar at "ext:<container id>".

export interface ViewContainer {
  id: string;
  title: string;
  icon?: ExtensionIcon;
}

const KEY_PREFIX = "ext:";

export const isExtensionContainerKey = (key: string) => key.startsWith(KEY_PREFIX);

/** The activity-bar containers of the enabled extensions that have a view to show. */
export function activityContainers(sources: readonly MenuSource[]): ViewContainer[] {
  const out: ViewContainer[] = [];
  for (const source of sources) {
    const list = (source.manifest as { contributes?: { viewsContainers?: { activitybar?: unknown } } } | null)?.contributes?.viewsContainers?.activitybar;
    if (!Array.isArray(list)) continue;
    for (const c of list as { id?: unknown; title?: unknown; icon?: unknown }[]) {
      if (typeof c?.id !== "string" || !/^[A-Za-z0-9_.-]+$/.test(c.id) || out.some((o) => o.id === c.id)) continue;
      if (contributedViews(sources, c.id).length === 0) continue;
      out.push({ id: c.id, title: typeof c.title === "string" && c.title ? c.title : c.id, icon: extensionIcon(c.icon, source.dir) });
    }
  }
  return out;
}

function useActivityContainers(): ViewContainer[] {
  const sources = useMenuSources();
  const version = useStore(contextKeysStore, (s) => s.version);
  return useMemo(() => {
    void version;
    return activityContainers(sources);
  }, [sources, version]);
}

export function ExtensionActivityButtons() {
  const containers = useActivityContainers();
  const shown = useUi((s) => (s.sidebarVisible ? s.sidebarView : null));
  return containers.map((c) => (
    <button key={c.id} type="button" className="zv-activity-btn" title={c.title} aria-label={c.title} aria-pressed={shown === KEY_PREFIX + c.id} tabIndex={-1}
      data-container={c.id} onClick={() => ui.showSidebarView(KEY_PREFIX + c.id)}>
      {c.icon ? <ExtIcon icon={c.icon} size={20} /> : <Puzzle size={20} strokeWidth={1.6} />}
    </button>
  ));
}

/** The side bar's title of a container: with one view "<container>: <view>", upper-cased. */
export function useExtensionContainerTitle(key: string): string {
  const containers = useActivityContainers();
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
