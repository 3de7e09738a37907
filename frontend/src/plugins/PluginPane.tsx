import { useEffect, useMemo, useState } from "react";
import type { PaneProps } from "../dock/paneTypes";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { useExtensions } from "../settings/prefs";
import { currentLook, themeBlock, withThemeBlock } from "./paneTheme";
import { isPluginDisabled, usePlugins } from "./pluginStore";

// A plugin's page in a frame without scripts, themed like the workbench and rethemed with it.

/** Counts changes of the workbench's theme: the built-in theme's attribute or an extension theme's variables. */
function useThemeVersion(): number {
  const [version, setVersion] = useState(0);
  useEffect(() => {
    const observer = new MutationObserver(() => setVersion((v) => v + 1));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme", "style", "class"] });
    return () => observer.disconnect();
  }, []);
  return version;
}

type Page = { html: string } | { error: string } | null;

export default function PluginPane({ params }: PaneProps) {
  const pluginId = typeof params.plugin === "string" ? params.plugin : "";
  const paneId = typeof params.pane === "string" ? params.pane : "";
  const loaded = usePlugins((s) => s.loaded);
  const plugin = usePlugins((s) => s.plugins.find((p) => p.id === pluginId));
  const disabled = useExtensions((s) => isPluginDisabled(pluginId, s.disabled));
  const manifest = plugin?.manifest ?? null;
  const themeVersion = useThemeVersion();
  const [page, setPage] = useState<Page>(null);

  const shown = loaded && manifest !== null && !disabled;
  useEffect(() => {
    if (!shown) return;
    let live = true;
    setPage(null);
    api.plugins
      .pluginPaneHtml({ id: pluginId, pane: paneId })
      .then((html) => live && setPage({ html: typeof html === "string" ? html : "" }))
      .catch((error) => live && setPage({ error: errorMessage(error) }));
    return () => {
      live = false;
    };
  }, [shown, pluginId, paneId, manifest, manifest?.version]);

  // Rebuilt when the theme changes, which the version counts.
  const srcDoc = useMemo(() => (page !== null && "html" in page ? withThemeBlock(page.html, themeBlock(currentLook())) : null), [page, themeVersion]);

  let message: string | null = null;
  if (!loaded) message = "Loading…";
  else if (!manifest) message = `The plugin ${pluginId} is not installed.`;
  else if (disabled) message = `${manifest.name} is disabled. Enable it in Extensions to show this page.`;
  else if (page === null) message = "Loading…";
  else if ("error" in page) message = page.error;
  if (message !== null || srcDoc === null) return <div className="zv-plugin-message">{message}</div>;
  return <iframe className="zv-plugin-frame" sandbox="" srcDoc={srcDoc} title={`${manifest!.name}: ${paneId}`} />;
}
