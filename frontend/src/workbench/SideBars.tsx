import { X } from "lucide-react";
import { ui, useUi, rightDockShown } from "../ui/useUi";
import { pickAndOpenFolder } from "../workspace/workspace";
import { useWorkspace } from "../workspace/workspaceStore";
import { ACTIVITY_ENTRIES } from "./activityIcons";
import { ResizeHandle } from "./ResizeHandle";
import { sideViewActions, sideViewContent } from "../ui/sideViews";
import { ActivityView } from "../agents/ActivityView";
import { ExplorerSessions } from "../agents/ExplorerSessions";
import { ExtensionViews } from "../exthost/ExtensionViews";
import {
  ExtensionContainerActions,
  ExtensionContainerView,
  isExtensionContainerKey,
  useExtensionContainerTitle,
  useSecondaryContainerMove,
  useSecondaryContainers,
} from "../exthost/ExtensionContainers";
import { isPluginViewKey, PluginSideView, usePluginViewTitle } from "../plugins/PluginViews";

export function PrimarySideBar() {
  const visible = useUi((s) => s.sidebarVisible);
  const view = useUi((s) => s.sidebarView);
  const width = useUi((s) => s.sidebarWidth);
  const hasFolder = useWorkspace((s) => s.info !== null);
  const pluginTitle = usePluginViewTitle(view);
  const containerTitle = useExtensionContainerTitle(view);
  useSecondaryContainerMove();
  if (!visible) return null;
  const entry = ACTIVITY_ENTRIES.find((e) => e.id === view);
  const extension = isExtensionContainerKey(view);
  const title = entry?.label ?? (isPluginViewKey(view) ? pluginTitle : extension ? containerTitle : view);
  const Content = sideViewContent(view) ?? (isPluginViewKey(view) ? PluginSideView : undefined);
  const Actions = extension ? () => <ExtensionContainerActions containerKey={view} /> : sideViewActions(view);
  return (
    <>
      <aside className="zv-sidebar" style={{ width }} aria-label="Primary Side Bar" data-view={view} data-tick-region="">
        <div className="zv-view-title zv-section-title">
          <span>{title}</span>
          {Actions && (
            <span className="zv-view-actions">
              <Actions />
            </span>
          )}
        </div>
        <div className="zv-sidebar-body">
          {entry?.needsFolder && !hasFolder ? (
            <div className="zv-sidebar-empty">
              <p>Open a folder to browse files, search and use source control.</p>
              <button type="button" className="zv-btn zv-btn-primary" onClick={() => void pickAndOpenFolder()}>
                Open Folder…
              </button>
            </div>
          ) : Content ? (
            <Content />
          ) : extension ? (
            <ExtensionContainerView containerKey={view} />
          ) : null}
        </div>
        {view === "explorer" && hasFolder && <ExtensionViews container="explorer" />}
        {view === "explorer" && <ExplorerSessions />}
      </aside>
      <ResizeHandle label="Resize Primary Side Bar" width={width} sign={1} onResize={ui.setSidebarWidth} />
    </>
  );
}

const ACTIVITY_VIEW = "activity";

export function SecondarySideBar() {
  const shown = useUi(rightDockShown);
  const width = useUi((s) => s.rightDockWidth);
  const chosen = useUi((s) => s.rightDockView);
  const containers = useSecondaryContainers();
  if (!shown) return null;
  // A container whose extension went away, or whose views all hide, gives way to Agent Activity.
  const view = containers.some((c) => `ext:${c.id}` === chosen) ? chosen : ACTIVITY_VIEW;
  const tabs = [{ key: ACTIVITY_VIEW, title: "Agent Activity" }, ...containers.map((c) => ({ key: `ext:${c.id}`, title: c.title }))];
  return (
    <>
      <ResizeHandle label="Resize Secondary Side Bar" width={width} sign={-1} onResize={ui.setRightDockWidth} />
      <aside className="zv-sidebar zv-secondary" style={{ width }} aria-label="Secondary Side Bar" data-view={view} data-tick-region="">
        <div className="zv-view-title zv-section-title">
          {containers.length === 0 ? (
            <span>Agent Activity</span>
          ) : (
            <span className="zv-secondary-tabs" role="tablist" aria-label="Secondary Side Bar Views">
              {tabs.map((t) => (
                <button key={t.key} type="button" role="tab" className="zv-secondary-tab" aria-selected={t.key === view} onClick={() => ui.showRightDockView(t.key)}>
                  {t.title}
                </button>
              ))}
            </span>
          )}
          {view !== ACTIVITY_VIEW && (
            <span className="zv-view-actions">
              <ExtensionContainerActions containerKey={view} />
            </span>
          )}
          <button type="button" className="zv-icon-btn" title="Hide Secondary Side Bar" aria-label="Hide Secondary Side Bar" onClick={() => ui.toggleRightDock()}>
            <X size={14} />
          </button>
        </div>
        <div className="zv-sidebar-body">{view === ACTIVITY_VIEW ? <ActivityView /> : <ExtensionContainerView containerKey={view} />}</div>
      </aside>
    </>
  );
}
