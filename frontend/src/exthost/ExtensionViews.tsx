import { ChevronDown, ChevronRight, CopyMinus, MoreHorizontal } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useHostState } from "../services/extensions/hostState";
import { enabledExtensions, useVsix } from "../services/extensions/vsixStore";
import { useExtensions } from "../settings/prefs";
import { useStore } from "../store/store";
import { openContextMenu, openMenuAt } from "../ui/contextMenu";
import { notify } from "../ui/notify";
import { contextKeysStore, whenHolds } from "./contextKeys";
import { extensionIcon } from "./extensionIcons";
import { IconText } from "../ui/Codicon";
import { ExtIcon } from "./ExtensionIcon";
import { extensionHost, runHostCommand } from "./install";
import { treeViews, useTree, type TreeItem } from "./treeViews";
import { WebviewFrame } from "./WebviewFrame";
import { actionLetters, treeItemArgument, viewItemActions, viewTitleActions, type MenuSource, type ViewAction } from "./viewMenus";
import { resolveView, useWebview, webviewsStore } from "./webviews";
import { followWelcomeLink, welcomeLines, type WelcomeLine } from "./welcomeContent";
import "./webviews.css";

// The views extensions contribute to a container: a foldable section each (none for a container's
// only view), a tree fetched from the host or a web view, shown while their `when` holds.

export interface ContributedView {
  id: string;
  name: string;
  type: "tree" | "webview";
  collapsed: boolean;
}

/** The enabled extensions' folders and manifests, re-read when context keys change. */
export function useMenuSources(): MenuSource[] {
  const installed = useVsix((s) => s.installed);
  const disabled = useExtensions((s) => s.disabled);
  return useMemo(() => enabledExtensions(installed, disabled).map((e) => ({ dir: e.dir, manifest: e.manifest })), [installed, disabled]);
}

/** The views of `container` whose `when` holds. */
export function contributedViews(sources: readonly MenuSource[], container: string): ContributedView[] {
  const views: ContributedView[] = [];
  for (const { manifest } of sources) {
    const list = (manifest as { contributes?: { views?: Record<string, unknown> } } | null)?.contributes?.views?.[container];
    if (!Array.isArray(list)) continue;
    for (const v of list as { id?: unknown; name?: unknown; type?: unknown; when?: unknown; visibility?: unknown }[]) {
      if (typeof v?.id !== "string" || !whenHolds(typeof v.when === "string" ? v.when : undefined)) continue;
      views.push({ id: v.id, name: typeof v.name === "string" && v.name ? v.name : v.id, type: v.type === "webview" ? "webview" : "tree", collapsed: v.visibility === "collapsed" });
    }
  }
  return views;
}

export function useContributedViews(container: string): ContributedView[] {
  const sources = useMenuSources();
  const version = useStore(contextKeysStore, (s) => s.version);
  return useMemo(() => {
    void version;
    return contributedViews(sources, container);
  }, [sources, container, version]);
}

/** Menu entries re-evaluated whenever context keys change. */
function useMenu<T>(read: (sources: MenuSource[]) => T, deps: unknown[]): T {
  const sources = useMenuSources();
  const version = useStore(contextKeysStore, (s) => s.version);
  return useMemo(() => read(sources), [sources, version, ...deps]);
}

function hostText(state: string): string {
  return state === "starting" ? "Starting extensions…" : "Extensions are not running.";
}

function ActionButton({ action, run }: { action: ViewAction; run: () => void }) {
  return (
    <button type="button" className="zv-icon-btn zv-ext-action" title={action.title} aria-label={action.title} data-command={action.command}
      onClick={(e) => {
        e.stopPropagation();
        run();
      }}>
      {action.icon ? <ExtIcon icon={action.icon} size={15} /> : <span className="zv-ext-view-action-text">{actionLetters(action.title)}</span>}
    </button>
  );
}

/** Runs an action's command in the host; a failure is shown, not thrown. */
const runAction = (command: string, args: unknown[]) => void runHostCommand(command, args).catch((e: unknown) => notify("error", e instanceof Error ? e.message : String(e)));

const menuItems = (actions: ViewAction[], args: unknown[]) => actions.map((a) => ({ label: a.title, run: () => runAction(a.command, args) }));

/** A view's title buttons: its "navigation" entries, Collapse All for trees that asked, then More Actions…. */
export function ViewTitleActions({ viewId }: { viewId: string }) {
  const actions = useMenu((sources) => viewTitleActions(sources, viewId), [viewId]);
  const collapseAll = useTree(viewId)?.options.showCollapseAll === true;
  const inline = actions.filter((a) => a.inline);
  const more = actions.filter((a) => !a.inline);
  if (actions.length === 0 && !collapseAll) return null;
  return (
    <div className="zv-ext-view-actions">
      {inline.map((a) => (
        <ActionButton key={a.command} action={a} run={() => runAction(a.command, [])} />
      ))}
      {collapseAll && (
        <button type="button" className="zv-icon-btn" title="Collapse All" aria-label="Collapse All" onClick={() => treeViews()?.collapseAll(viewId)}>
          <CopyMinus size={15} />
        </button>
      )}
      {more.length > 0 && (
        <button type="button" className="zv-icon-btn" title="More Actions…" aria-label="More Actions…"
          onClick={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            openMenuAt(r.left, r.bottom, menuItems(more, []), { anchor: e.currentTarget });
          }}>
          <MoreHorizontal size={15} />
        </button>
      )}
    </div>
  );
}

function tooltipOf(item: TreeItem): string {
  if (typeof item.tooltip === "string") return item.tooltip;
  const markdown = (item.tooltip as { value?: unknown } | null)?.value;
  return typeof markdown === "string" ? markdown.replace(/[*_`]/g, "") : item.label;
}

function ItemIcon({ item, dir }: { item: TreeItem; dir: string }) {
  if (item.icon?.id) return <ExtIcon icon={{ codicon: item.icon.id }} size={16} />;
  const light = item.iconPath?.light ?? item.iconPath?.dark;
  const dark = item.iconPath?.dark ?? item.iconPath?.light;
  const icon = light && dark ? extensionIcon({ light, dark }, dir) : undefined;
  return icon ? <ExtIcon icon={icon} size={16} plain /> : null;
}

function TreeRow({ viewId, handle, item, depth, dir }: { viewId: string; handle: string; item: TreeItem; depth: number; dir: string }) {
  const tree = useTree(viewId);
  const actions = useMenu((sources) => viewItemActions(sources, viewId, item.contextValue), [viewId, item.contextValue]);
  const open = tree?.expanded.includes(handle) ?? false;
  const selected = tree?.selection.includes(handle) ?? false;
  const args = [treeItemArgument(viewId, handle)];
  const menu = actions.filter((a) => !a.inline);
  return (
    <div
      role="treeitem"
      aria-level={depth + 1}
      aria-expanded={item.collapsibleState === 0 ? undefined : open}
      aria-selected={selected}
      aria-checked={item.checkbox ? item.checkbox.state === 1 : undefined}
      tabIndex={0}
      className={`zv-ext-tree-row${selected ? " zv-selected" : ""}`}
      style={{ paddingLeft: 8 + 12 * depth }}
      title={tooltipOf(item)}
      data-handle={handle}
      onMouseEnter={() => void treeViews()?.resolve(viewId, handle)}
      onClick={() => treeViews()?.select(viewId, handle)}
      onContextMenu={(e) => {
        if (menu.length === 0) return;
        if (!selected) treeViews()?.select(viewId, handle);
        openContextMenu(e, menuItems(menu, args));
      }}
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
      {item.checkbox && (
        <input type="checkbox" className="zv-ext-tree-check" checked={item.checkbox.state === 1} title={item.checkbox.tooltip} aria-label={item.checkbox.tooltip ?? item.label}
          onClick={(e) => e.stopPropagation()} onChange={(e) => treeViews()?.setChecked(viewId, handle, e.currentTarget.checked)} />
      )}
      <ItemIcon item={item} dir={dir} />
      <span className="zv-ext-tree-label"><IconText text={item.label} /></span>
      {item.description && <span className="zv-ext-tree-description"><IconText text={item.description} /></span>}
      {actions.some((a) => a.inline) && (
        <span className="zv-ext-tree-actions">
          {actions.filter((a) => a.inline).map((a) => (
            <ActionButton key={a.command} action={a} run={() => runAction(a.command, args)} />
          ))}
        </span>
      )}
    </div>
  );
}

function TreeRows({ viewId, parent, depth, dir }: { viewId: string; parent: string; depth: number; dir: string }) {
  const tree = useTree(viewId);
  if (!tree) return null;
  return (
    <>
      {(tree.children[parent] ?? []).map((handle) => {
        const item: TreeItem | undefined = tree.nodes[handle];
        if (!item) return null;
        return (
          <div key={handle} role="none">
            <TreeRow viewId={viewId} handle={handle} item={item} depth={depth} dir={dir} />
            {tree.expanded.includes(handle) && <TreeRows viewId={viewId} parent={handle} depth={depth + 1} dir={dir} />}
          </div>
        );
      })}
    </>
  );
}

function Welcome({ lines }: { lines: WelcomeLine[] }) {
  return (
    <div className="zv-ext-welcome">
      {lines.map((line, i) =>
        "button" in line ? (
          <button key={i} type="button" className="zv-btn zv-btn-primary zv-ext-welcome-button" onClick={() => void followWelcomeLink(line.target)}>
            {line.button}
          </button>
        ) : (
          <p key={i}>
            {line.parts.map((p, j) =>
              "link" in p ? (
                <a key={j} href="#" onClick={(e) => (e.preventDefault(), void followWelcomeLink(p.target))}>
                  {p.link}
                </a>
              ) : (
                <span key={j}>{p.text}</span>
              ),
            )}
          </p>
        ),
      )}
    </div>
  );
}

function TreeBody({ view }: { view: ContributedView }) {
  const tree = useTree(view.id);
  const state = useHostState((s) => s.state);
  const welcome = useMenu((sources) => welcomeLines(sources, view.id), [view.id]);
  const installed = useVsix((s) => s.installed);
  const dir = installed.find((e) => e.id === tree?.extensionId)?.dir ?? "";
  useEffect(() => {
    if (!tree) return;
    treeViews()?.visible(view.id, true);
    return () => treeViews()?.visible(view.id, false);
  }, [view.id, tree === undefined]);
  const empty = !tree || (!tree.loading && (tree.children[""] ?? []).length === 0);
  if (!tree && welcome.length === 0) return <div className="zv-empty-note">{hostText(state)}</div>;
  return (
    <div className="zv-ext-view-body" role="tree" aria-label={view.name}>
      {typeof tree?.view.message === "string" && tree.view.message && <div className="zv-ext-view-message">{tree.view.message}</div>}
      {tree && <TreeRows viewId={view.id} parent="" depth={0} dir={dir} />}
      {empty && welcome.length > 0 && <Welcome lines={welcome} />}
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

/** Starts the host for a shown view and tells it the view is shown. */
function useViewActivation(viewId: string, shown: boolean): void {
  useEffect(() => {
    if (shown) void extensionHost.ensure(`view ${viewId}`).then((rpc) => rpc?.call("activate", `onView:${viewId}`).catch(() => null));
  }, [shown, viewId]);
}

function ViewBody({ view }: { view: ContributedView }) {
  return view.type === "webview" ? <WebviewBody view={view} /> : <TreeBody view={view} />;
}

function ViewSection({ view }: { view: ContributedView }) {
  const [open, setOpen] = useState(!view.collapsed);
  useViewActivation(view.id, open);
  return (
    <section className="zv-ext-view" aria-label={view.name} data-view-id={view.id}>
      <div className="zv-fold-headrow">
        <button type="button" className="zv-fold-head zv-section-title" aria-expanded={open} onClick={() => setOpen(!open)}>
          {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
          <span className="zv-fold-title">{view.name}</span>
        </button>
        {open && <ViewTitleActions viewId={view.id} />}
      </div>
      {open && <ViewBody view={view} />}
    </section>
  );
}

/** A container's only view, whose name and actions the side bar's title carries. */
function SoleView({ view }: { view: ContributedView }) {
  useViewActivation(view.id, true);
  return (
    <section className="zv-ext-view zv-ext-view-sole" aria-label={view.name} data-view-id={view.id}>
      <ViewBody view={view} />
    </section>
  );
}

/** The views of `container`; with `sole`, a container's only view shows without a section header. */
export function ExtensionViews({ container, sole = false }: { container: string; sole?: boolean }) {
  const views = useContributedViews(container);
  if (views.length === 0) return null;
  if (sole && views.length === 1) return <SoleView view={views[0]} />;
  return (
    <>
      {views.map((view) => (
        <ViewSection key={view.id} view={view} />
      ))}
    </>
  );
}
