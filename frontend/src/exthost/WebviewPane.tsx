import { AppWindow } from "lucide-react";
import { useEffect } from "react";
import { dockApi } from "../dock/dock";
import type { PaneProps } from "../dock/paneTypes";
import { useHostState } from "../services/extensions/hostState";
import { ExtIcon } from "./ExtensionIcon";
import { WebviewFrame } from "./WebviewFrame";
import { panelClosed, useWebview, viewState } from "./webviews";
import "./webviews.css";

// A pane of type "webview": an extension's page. Closing the pane tells the host it was disposed.

export function WebviewPane({ id, params }: PaneProps) {
  const handle = String(params.handle ?? "");
  const entry = useWebview(handle);
  const starting = useHostState((s) => s.state === "starting");
  useEffect(() => {
    const panel = dockApi()?.getPanel(id);
    const report = () => viewState(handle, panel?.api.isActive ?? false, panel?.api.isVisible ?? false);
    const subscriptions = panel ? [panel.api.onDidActiveChange(report), panel.api.onDidVisibilityChange(report)] : [];
    return () => {
      for (const s of subscriptions) s.dispose();
      // Unmounted without its pane in the layout any more: the pane was closed.
      setTimeout(() => {
        if (!dockApi()?.getPanel(id)) panelClosed(handle);
      }, 0);
    };
  }, [id, handle]);
  if (!entry) {
    return <div className="zv-webview-empty">{starting ? "Starting extensions…" : "This view belonged to an extension that is no longer running. Its extension can open it again."}</div>;
  }
  return (
    <div className="zv-webview-pane" data-pane="webview">
      <WebviewFrame handle={handle} placeholder="Loading…" />
    </div>
  );
}

/** A web view's tab: the icon its extension set (`iconPath`), else the pane type's. */
export function WebviewTabIcon({ params }: { params: Record<string, unknown> }) {
  const icon = useWebview(String(params.handle ?? ""))?.iconPath;
  const light = icon?.light ?? icon?.dark;
  const dark = icon?.dark ?? icon?.light;
  return light && dark ? <ExtIcon icon={{ light, dark }} size={14} plain /> : <AppWindow size={14} />;
}
