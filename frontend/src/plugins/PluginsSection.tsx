import { Plug } from "lucide-react";
import type { PluginRecord } from "../ipc/types";
import { useExtensions } from "../settings/prefs";
import { openContextMenu } from "../ui/contextMenu";
import { FoldSection } from "../ui/FoldSection";
import { ManageButton } from "./ManageButton";
import { installPluginFromFolder, openPluginDetails } from "./pluginFlows";
import { pluginMenu } from "./pluginMenus";
import { imageKey, isPluginDisabled, pluginsStore, skillsOfPlugin, usePlugins } from "./pluginStore";
import { contributionsText, pluginName } from "./pluginText";
import "./plugins.css";

// The "Plugins" section of the Extensions view.

export function pluginMatches(plugin: PluginRecord, search: string): boolean {
  const text = search.trim().toLowerCase();
  if (text === "") return true;
  const m = plugin.manifest;
  return [plugin.id, m?.name, m?.description, m?.publisher].some((field) => typeof field === "string" && field.toLowerCase().includes(text));
}

export function pluginsMatch(search: string): boolean {
  return pluginsStore.get().plugins.some((p) => pluginMatches(p, search));
}

function PluginRow({ plugin, disabled }: { plugin: PluginRecord; disabled: boolean }) {
  const image = usePlugins((s) => (plugin.manifest?.icon ? s.images[imageKey(plugin.id, plugin.manifest.icon)] : undefined));
  const skills = usePlugins((s) => skillsOfPlugin(plugin.id, s.skills).length);
  const m = plugin.manifest;
  const contributions = contributionsText(m, skills);
  const dim = disabled || m === null;
  return (
    <div
      className="zv-plugin-row"
      role="button"
      tabIndex={0}
      onClick={() => openPluginDetails(plugin)}
      onKeyDown={(e) => e.key === "Enter" && e.target === e.currentTarget && openPluginDetails(plugin)}
      onContextMenu={(e) => openContextMenu(e, pluginMenu(plugin))}
    >
      {image ? <img className={dim ? "zv-plugin-icon zv-plugin-dimmed" : "zv-plugin-icon"} src={image} alt="" /> : <Plug size={20} className={dim ? "zv-plugin-icon zv-plugin-dimmed" : "zv-plugin-icon"} />}
      <div className="zv-plugin-main">
        <div>
          <span className="zv-plugin-name">{pluginName(plugin)}</span>
          {m && <span className="zv-plugin-faint"> {m.version}</span>}
          {disabled && <span className="zv-plugin-badge">Disabled</span>}
        </div>
        <div className={m ? "zv-plugin-faint zv-plugin-ellipsis" : "zv-plugin-danger zv-plugin-ellipsis"}>{m ? m.description || contributions : `Cannot be used: ${plugin.error ?? ""}`}</div>
        <div className="zv-plugin-faint zv-plugin-ellipsis">{`${m?.publisher || "Unknown publisher"} · ${contributions}`}</div>
      </div>
      <ManageButton menu={() => pluginMenu(plugin)} />
    </div>
  );
}

export function PluginsSection({ search }: { search: string }) {
  const plugins = usePlugins((s) => s.plugins);
  const disabledList = useExtensions((s) => s.disabled);
  const shown = plugins.filter((p) => pluginMatches(p, search));
  return (
    <FoldSection title="Plugins" count={shown.length} className="zv-plugin-section"
      actions={<button type="button" className="zv-btn" onClick={() => void installPluginFromFolder()}>Install Plugin from Folder…</button>}>
      {plugins.length === 0 ? (
        <div className="zv-plugin-faint zv-plugin-empty">
          No plugins installed. A plugin is a folder with zuvoforge-plugin.json that adds commands, views, panes and skills.{" "}
          <button type="button" className="zv-plugin-link" onClick={() => void installPluginFromFolder()}>Install from a folder</button>
        </div>
      ) : (
        shown.map((plugin) => <PluginRow key={plugin.id} plugin={plugin} disabled={isPluginDisabled(plugin.id, disabledList)} />)
      )}
    </FoldSection>
  );
}
