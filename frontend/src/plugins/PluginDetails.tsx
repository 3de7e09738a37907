import { Plug } from "lucide-react";
import { useMemo } from "react";
import { commands } from "../commands/registry";
import type { PaneProps } from "../dock/paneTypes";
import type { PluginManifest, PluginRecord } from "../ipc/types";
import { useExtensions } from "../settings/prefs";
import { openMenuAt } from "../ui/contextMenu";
import { openPluginPane } from "./openPluginPane";
import { setPluginEnabled } from "./pluginFlows";
import { pluginMenu } from "./pluginMenus";
import { imageKey, isPluginDisabled, pluginViewKey, skillsOfPlugin, usePlugins } from "./pluginStore";
import { ui } from "../ui/useUi";
import { actionText } from "./pluginText";
import "./plugins.css";

// A plugin's details page in the "extension" pane (id "plugin:<id>").

export const PLUGIN_NOTE =
  "A plugin runs no code of its own: each command does one declared action. Starting a process asks you first, and tool calls go through the MCP permission rules. Its panes show its pages without scripts.";

function Contributions({ plugin, manifest, disabled }: { plugin: PluginRecord; manifest: PluginManifest; disabled: boolean }) {
  const all = usePlugins((s) => s.skills);
  const skills = useMemo(() => skillsOfPlugin(plugin.id, all), [plugin.id, all]);
  const { commands: list, views, panes } = manifest.contributes;
  const none = <div className="zv-plugin-faint">None.</div>;
  return (
    <>
      <div className="zv-plugin-faint">{PLUGIN_NOTE}</div>
      <h3>Commands ({list.length})</h3>
      {list.length === 0 ? none : (
        <table>
          <thead><tr><th>Command</th><th>Keybinding</th><th>Does</th></tr></thead>
          <tbody>
            {list.map((c) => {
              const chord = commands.effectiveChord(c.id);
              return (
                <tr key={c.id}>
                  <td><div>{`${c.category || manifest.name}: ${c.title}`}</div><div className="zv-plugin-faint zv-plugin-mono">{c.id}</div></td>
                  <td>{chord ? commands.chordLabel(chord) : "—"}</td>
                  <td>{actionText(c.action)}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      <h3>Views ({views.length})</h3>
      {views.length === 0 ? none : views.map((v) => (
        <div key={v.id}>
          {v.title} <span className="zv-plugin-faint">in the activity bar · {v.items.length} items</span>{" "}
          <button type="button" className="zv-btn" disabled={disabled} onClick={() => ui.showSidebarView(pluginViewKey(plugin.id, v.id))}>Show</button>
        </div>
      ))}
      <h3>Panes ({panes.length})</h3>
      {panes.length === 0 ? none : panes.map((p) => (
        <div key={p.id}>
          {p.title} <span className="zv-plugin-faint zv-plugin-mono">{p.html}</span>{" "}
          <button type="button" className="zv-btn" disabled={disabled} onClick={() => openPluginPane({ ...plugin, manifest }, p.id)}>Open</button>
        </div>
      ))}
      <h3>Skills ({skills.length})</h3>
      {skills.length === 0 ? none : skills.map((s) => <div key={s.name}>{s.name} <span className="zv-plugin-faint">— {s.description}</span></div>)}
    </>
  );
}

export function PluginDetails({ params }: PaneProps) {
  const id = typeof params.id === "string" ? params.id.slice("plugin:".length) : "";
  const plugin = usePlugins((s) => s.plugins.find((p) => p.id === id));
  const image = usePlugins((s) => (plugin?.manifest?.icon ? s.images[imageKey(id, plugin.manifest.icon)] : undefined));
  const disabled = useExtensions((s) => isPluginDisabled(id, s.disabled));
  if (!plugin) return <div className="zv-plugin-message">The plugin {id} is not installed.</div>;
  const m = plugin.manifest;
  return (
    <div className="zv-plugin-details">
      <div className="zv-plugin-details-head">
        {image ? <img className="zv-plugin-details-icon" src={image} alt="" /> : <Plug size={64} className="zv-plugin-details-icon" />}
        <div>
          <div className="zv-plugin-details-title">{m?.name || plugin.id}</div>
          <div className="zv-plugin-faint">
            {m && `v${m.version} · `}{m?.publisher || "Unknown publisher"} · Plugin · <span className="zv-plugin-mono">{plugin.id}</span>
          </div>
          <div className={m ? "" : "zv-plugin-danger"}>{m ? m.description : `This plugin cannot be used: ${plugin.error ?? ""}`}</div>
          <div className="zv-plugin-details-buttons">
            {disabled ? (
              <button type="button" className="zv-btn zv-btn-primary" onClick={() => void setPluginEnabled(plugin, true)}>Enable</button>
            ) : (
              <button type="button" className="zv-btn" onClick={() => void setPluginEnabled(plugin, false)}>Disable</button>
            )}
            <button
              type="button"
              className="zv-btn"
              onClick={(e) => {
                const r = e.currentTarget.getBoundingClientRect();
                openMenuAt(r.left, r.bottom, pluginMenu(plugin), { anchor: e.currentTarget });
              }}
            >
              More actions
            </button>
          </div>
        </div>
      </div>
      {m && <Contributions plugin={plugin} manifest={m} disabled={disabled} />}
      <h3>Location</h3>
      <div className="zv-plugin-mono">{plugin.path}</div>
    </div>
  );
}
