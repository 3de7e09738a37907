import { ChevronDown, ChevronRight } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useHostState } from "../services/extensions/hostState";
import { enabledExtensions, useVsix } from "../services/extensions/vsixStore";
import { useExtensions } from "../settings/prefs";
import { useStore } from "../store/store";
import { contextKeysStore, whenHolds } from "./contextKeys";
import { extensionHost } from "./install";
import { treeViews, useTree, type TreeItem } from "./treeViews";
import { WebviewFrame } from "./WebviewFrame";
import { resolveView, useWebview, webviewsStore } from "./webviews";
import "./webviews.css";

// The views extensions contribute to a built-in container (the Explorer): a foldable section each,
// a tree fetched from the host or a web view, shown while their `when` holds.

interface ContributedView {
  id: string;
  name: string;
  type: "tree" | "webview";
  collapsed: boolean;
}

function useContributedViews(container: string): ContributedView[] {
  const installed = useVsix((s) => s.installed);
  const disabled = useExtensions((s) => s.disabled);
  const version = useStore(contextKeysStore, (s) => s.version);
  return useMemo(() => {
    void version;
    const views: ContributedView[] = [];
    for (const extension of enabledExtensions(installed, disabled)) {
      const list = (extension.manifest as { contributes?: { views?: Record<string, unknown> } } | null)?.contributes?.views?.[container];
      if (!Array.isArray(list)) continue;
      for (const v of list as { id?: unknown; name?: unknown; type?: unknown; when?: unknown; visibility?: unknown }[]) {
        if (typeof v?.id !== "string" || !whenHolds(typeof v.when === "string" ? v.when : undefined)) continue;
        views.push({ id: v.id, name: typeof v.name === "string" && v.name ? v.name : v.id, type: v.type === "webview" ? "webview" : "tree", collapsed: v.visibility === "collapsed" });
      }
    }
    return views;
  }, [installed, disabled, container, version]);
}

function hostText(state: string): string {
  return state === "starting" ? "Starting extensions…" : "Extensions are not running.";
}

function TreeRows({ viewId, parent, depth }: { viewId: string; parent: string; depth: number }) {
  const tree = useTree(viewId);
  if (!tree) return null;
  return (
    <>
      {(tree.children[parent] ?? []).map((handle) => {
        const item: TreeItem | undefined = tree.nodes[handle];
        if (!item) return null;
        const open = tree.expanded.includes(handle);
        const tooltip = typeof item.tooltip === "string" ? item.tooltip : typeof (item.tooltip as { value?: unknown })?.value === "string" ? String((item.tooltip as { value: string }).value).replace(/[*_`]/g, "") : item.label;
        return (
          <div key={handle} role="none">
            <div
              role="treeitem"
              aria-level={depth + 1}
              aria-expanded={item.collapsibleState === 0 ? undefined : open}
              aria-selected={tree.selection.includes(handle)}
              tabIndex={0}
              className={`zv-ext-tree-row${tree.selection.includes(handle) ? " zv-selected" : ""}`}
              style={{ paddingLeft: 8 + 12 * depth }}
              title={tooltip}
              data-handle={handle}
              onClick={() => treeViews()?.select(viewId, handle)}
              onKeyDown={(e) => {
                if (e.key === "Enter") treeViews()?.select(viewId, handle);
                else if ((e.key === "ArrowRight" && !open) || (e.key === "ArrowLeft" && open)) {
                  if (item.collapsibleState !== 0) treeViews()?.toggle(viewId, handle);
                } else return;
                e.preventDefault();
              }}>
              <span
                className="zv-ext-tree-twisty"
                onClick={(e) => {
                  if (item.collapsibleState === 0) return;
                  e.stopPropagation();
                  treeViews()?.toggle(viewId, handle);
                }}>
                {item.collapsibleState === 0 ? null : open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
              </span>
              {item.icon?.id && <span className={`codicon codicon-${item.icon.id}`} aria-hidden="true" />}
              <span className="zv-ext-tree-label">{item.label}</span>
              {item.description && <span className="zv-ext-tree-description">{item.description}</span>}
            </div>
            {open && <TreeRows viewId={viewId} parent={handle} depth={depth + 1} />}
          </div>
        );
      })}
    </>
  );
}

function TreeBody({ view }: { view: ContributedView }) {
  const tree = useTree(view.id);
  const state = useHostState((s) => s.state);
  useEffect(() => {
    if (!tree) return;
    treeViews()?.visible(view.id, true);
    return () => treeViews()?.visible(view.id, false);
  }, [view.id, tree === undefined]);
  if (!tree) return <div className="zv-empty-note">{hostText(state)}</div>;
  return (
    <div className="zv-ext-view-body" role="tree" aria-label={view.name}>
      {typeof tree.view.message === "string" && tree.view.message && <div className="zv-ext-view-message">{tree.view.message}</div>}
      <TreeRows viewId={view.id} parent="" depth={0} />
    </div>
  );
}

function WebviewBody({ view }: { view: ContributedView }) {
  const state = useHostState((s) => s.state);
  const registered = useStore(webviewsStore, (s) => view.id in s.views);
  const [handle, setHandle] = useState<string | null>(null);
  useEffect(() => {
    if (state === "running" && registered) setHandle(resolveView(view.id));
  }, [state, view.id, registered]);
  const entry = useWebview(handle ?? "");
  if (!handle || !entry) return <div className="zv-empty-note">{state === "running" ? "Loading…" : hostText(state)}</div>;
  return (
    <div className="zv-ext-view-body" style={{ height: 160 }}>
      <WebviewFrame handle={handle} placeholder="Loading…" />
    </div>
  );
}

function ViewSection({ view }: { view: ContributedView }) {
  const [open, setOpen] = useState(!view.collapsed);
  useEffect(() => {
    if (open) void extensionHost.ensure(`view ${view.id}`).then((rpc) => rpc?.call("activate", `onView:${view.id}`).catch(() => null));
  }, [open, view.id]);
  return (
    <section className="zv-ext-view" aria-label={view.name} data-view-id={view.id}>
      <button type="button" className="zv-fold-head zv-section-title" aria-expanded={open} onClick={() => setOpen(!open)}>
        {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
        <span className="zv-fold-title">{view.name}</span>
      </button>
      {open && (view.type === "webview" ? <WebviewBody view={view} /> : <TreeBody view={view} />)}
    </section>
  );
}

export function ExtensionViews({ container }: { container: string }) {
  const views = useContributedViews(container);
  if (views.length === 0) return null;
  return (
    <>
      {views.map((view) => (
        <ViewSection key={view.id} view={view} />
      ))}
    </>
  );
}
