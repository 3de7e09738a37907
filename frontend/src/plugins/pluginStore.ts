import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { PluginManifest, PluginRecord, PluginViewContribution, SkillRecord } from "../ipc/types";
import { extensionsStore, loadDisabled } from "../settings/prefs";
import { createStore, useStore } from "../store/store";

// The installed plugins and skills as the back end lists them, and the images of their icons.

export interface PluginsState {
  plugins: PluginRecord[];
  skills: SkillRecord[];
  /** "<plugin id>/<path>" to a data URL; "" when the image could not be read. */
  images: Record<string, string>;
  loaded: boolean;
  error: string | null;
}

export const pluginsStore = createStore<PluginsState>({ plugins: [], skills: [], images: {}, loaded: false, error: null });

export function usePlugins<S>(select: (s: PluginsState) => S): S {
  return useStore(pluginsStore, select);
}

export const pluginExtensionId = (pluginId: string) => `plugin:${pluginId}`;

export function isPluginDisabled(pluginId: string, disabled: readonly string[] = extensionsStore.get().disabled): boolean {
  return disabled.includes(pluginExtensionId(pluginId));
}

export const imageKey = (pluginId: string, path: string) => `${pluginId}/${path}`;

export function pluginById(id: string): PluginRecord | undefined {
  return pluginsStore.get().plugins.find((p) => p.id === id);
}

/** The icons of the manifest and of its views. */
function iconPaths(manifest: PluginManifest): string[] {
  return [manifest.icon, ...manifest.contributes.views.map((v) => v.icon)].filter((p): p is string => typeof p === "string" && p !== "");
}

async function fetchMissingImages(plugins: readonly PluginRecord[]): Promise<void> {
  const known = pluginsStore.get().images;
  const wanted = new Map<string, [string, string]>();
  for (const plugin of plugins) {
    if (!plugin.manifest) continue;
    for (const path of iconPaths(plugin.manifest)) {
      const key = imageKey(plugin.id, path);
      if (!(key in known)) wanted.set(key, [plugin.id, path]);
    }
  }
  if (wanted.size === 0) return;
  const fetched = await Promise.all(
    [...wanted].map(async ([key, [id, path]]) => {
      try {
        const url = await api.plugins.pluginImage({ id, path });
        return [key, typeof url === "string" ? url : ""] as const;
      } catch {
        return [key, ""] as const;
      }
    }),
  );
  pluginsStore.update({ images: { ...pluginsStore.get().images, ...Object.fromEntries(fetched) } });
}

/** The disabled list first, then both lists together; a failure keeps the last lists. */
export async function refreshPlugins(): Promise<void> {
  await loadDisabled();
  let plugins: PluginRecord[];
  let skills: SkillRecord[];
  try {
    const [p, s] = await Promise.all([api.plugins.pluginsList(), api.plugins.skillsList()]);
    plugins = Array.isArray(p) ? (p as PluginRecord[]) : [];
    skills = Array.isArray(s) ? (s as SkillRecord[]) : [];
  } catch (error) {
    pluginsStore.update({ error: errorMessage(error), loaded: true });
    return;
  }
  pluginsStore.update({ plugins, skills, loaded: true, error: null });
  await fetchMissingImages(plugins);
}

/** The plugins that contribute: enabled, with a manifest. */
export function enabledPlugins(state: PluginsState = pluginsStore.get(), disabled: readonly string[] = extensionsStore.get().disabled): (PluginRecord & { manifest: PluginManifest })[] {
  return state.plugins.filter((p): p is PluginRecord & { manifest: PluginManifest } => p.manifest !== null && !isPluginDisabled(p.id, disabled));
}

export interface PluginView {
  key: string;
  plugin: PluginRecord & { manifest: PluginManifest };
  view: PluginViewContribution;
  image: string | null;
}

export const pluginViewKey = (pluginId: string, viewId: string) => `plugin:${pluginId}/${viewId}`;

export function enabledPluginViews(state: PluginsState = pluginsStore.get(), disabled: readonly string[] = extensionsStore.get().disabled): PluginView[] {
  return enabledPlugins(state, disabled).flatMap((plugin) =>
    plugin.manifest.contributes.views.map((view) => ({
      key: pluginViewKey(plugin.id, view.id),
      plugin,
      view,
      image: (view.icon && state.images[imageKey(plugin.id, view.icon)]) || null,
    })),
  );
}

/** A plugin's skills count as disabled with it. */
export function skillDisabled(skill: SkillRecord, disabled: readonly string[] = extensionsStore.get().disabled): boolean {
  return skill.pluginId !== null && isPluginDisabled(skill.pluginId, disabled);
}

export function enabledSkills(state: PluginsState = pluginsStore.get(), disabled: readonly string[] = extensionsStore.get().disabled): SkillRecord[] {
  return state.skills.filter((skill) => !skillDisabled(skill, disabled));
}

export function skillsOfPlugin(pluginId: string, skills: readonly SkillRecord[] = pluginsStore.get().skills): SkillRecord[] {
  return skills.filter((s) => s.source === "plugin" && s.pluginId === pluginId);
}

export const skillDetailsId = (skill: Pick<SkillRecord, "source" | "pluginId" | "name">) => `skill:${skill.source}:${skill.pluginId ?? ""}:${skill.name}`;
