import { Plug } from "lucide-react";
import { commands } from "../commands/registry";
import { useRegistryVersion } from "../commands/useRegistry";
import { useExtensions } from "../settings/prefs";
import { notify } from "../ui/notify";
import { ui, useUi } from "../ui/useUi";
import type { PluginViewItem } from "../ipc/types";
import { enabledPluginViews, usePlugins, type PluginView } from "./pluginStore";
import "./plugins.css";

// The views plugins add to the activity bar, and the side bar content of the one shown.

export const isPluginViewKey = (key: string) => key.startsWith("plugin:");

function usePluginViews(): PluginView[] {
  const state = usePlugins((s) => s);
  const disabled = useExtensions((s) => s.disabled);
  return enabledPluginViews(state, disabled);
}

const viewTitle = (v: PluginView) => `${v.view.title} (${v.plugin.manifest.name})`;

/** The buttons after the activity bar's own, one per view of an enabled plugin. */
export function PluginActivityButtons() {
  const views = usePluginViews();
  const shown = useUi((s) => (s.sidebarVisible ? s.sidebarView : null));
  return views.map((v) => (
    <button
      key={v.key}
      type="button"
      className="zv-activity-btn"
      title={viewTitle(v)}
      aria-label={viewTitle(v)}
      aria-pressed={shown === v.key}
      tabIndex={-1}
      onClick={() => ui.showSidebarView(v.key)}
    >
      {v.image ? <img src={v.image} alt="" width={20} height={20} /> : <Plug size={20} strokeWidth={1.6} />}
    </button>
  ));
}

/** The side bar's title for a plugin view. */
export function usePluginViewTitle(key: string): string {
  const views = usePluginViews();
  return views.find((v) => v.key === key)?.view.title ?? "Plugin";
}

function Item({ item }: { item: PluginViewItem }) {
  useRegistryVersion();
  const available = commands.available(item.command);
  const run = async () => {
    if (!(await commands.runById(item.command))) notify("warning", `${item.command} is not available.`);
  };
  return (
    <button type="button" className="zv-plugin-view-item" disabled={!available} title={available ? undefined : `${item.command} is not available`} onClick={() => void run()}>
      <span>{item.label}</span>
      {item.description && <span className="zv-plugin-faint"> {item.description}</span>}
    </button>
  );
}

/** The shown plugin view: its heading, description and items. */
export function PluginSideView() {
  const key = useUi((s) => s.sidebarView);
  const loaded = usePlugins((s) => s.loaded);
  const found = usePluginViews().find((v) => v.key === key);
  if (!found) return <div className="zv-plugin-message">{loaded ? "The plugin of this view is not installed or is disabled." : "Loading…"}</div>;
  const { view, plugin } = found;
  return (
    <div className="zv-plugin-view">
      <h3 title={`(${plugin.manifest.name})`}>{view.title}</h3>
      {view.description && <div className="zv-plugin-faint">{view.description}</div>}
      {view.items.length === 0 ? <div className="zv-plugin-faint">This view has no items.</div> : view.items.map((item, i) => <Item key={i} item={item} />)}
    </div>
  );
}
