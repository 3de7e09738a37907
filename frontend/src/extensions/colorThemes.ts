import { errorMessage } from "../ipc/errors";
import type { InstalledExtension } from "../ipc/types";
import { extensionsStore } from "../settings/prefs";
import { set as setSetting, settingsStore } from "../settings/useSettings";
import { applyColorTheme } from "../theme/applyTheme";
import { listColorThemes, loadColorTheme, resolveRelative, type LoadedTheme, type ThemeChoice } from "../theme/extensionTheme";
import { setThemeAttribute, themeAttributeFor, THEMES } from "../theme/themes";
import { pick } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { enabledExtensions, installedExtension, vsixStore } from "../services/extensions/vsixStore";

// Colour themes of the enabled extensions: the one the settings name applied at start and on every
// change, the picker, and the offer after a first install.

function contributedThemes(extensions: readonly InstalledExtension[]): ThemeChoice[] {
  return listColorThemes(
    extensions.map((e) => {
      const themes = (e.manifest as { contributes?: { themes?: unknown } } | null)?.contributes?.themes;
      // Paths in the manifest are relative to it; the back end reads only plain relative paths.
      const list = Array.isArray(themes) ? (themes as Parameters<typeof listColorThemes>[0][number]["themes"]) : [];
      return { id: e.id, name: e.displayName || e.id, themes: list.map((t) => (typeof t.path === "string" ? { ...t, path: resolveRelative("package.json", t.path) } : t)) };
    }),
  );
}

export function enabledColorThemes(): ThemeChoice[] {
  return contributedThemes(enabledExtensions(vsixStore.get().installed, extensionsStore.get().disabled));
}

export const colorThemesOf = (extId: string) => enabledColorThemes().filter((t) => t.extId.toLowerCase() === extId.toLowerCase());

// A newer round of applying overtakes an older one still loading; the key last applied ("" for
// the built-in theme) spares loading it again.
let applying = 0;
let appliedKey: string | null = null;
// A theme that failed to load is reported once, not on every settings change.
const reported = new Set<string>();

/** Applies the colour theme the settings name, or the built-in theme when it is missing or fails. */
export async function applyThemeSettings(): Promise<void> {
  const { effective } = settingsStore.get();
  const builtin = String(effective["workbench.theme"] ?? "zuvo-dark");
  const key = String(effective["workbench.colorTheme"] ?? "");
  const mine = ++applying;
  const useBuiltin = () => {
    setThemeAttribute(builtin);
    if (appliedKey !== "") applyColorTheme(null);
    appliedKey = "";
  };
  if (key === "") return useBuiltin();
  if (!vsixStore.get().loaded || !extensionsStore.get().loaded) {
    setThemeAttribute(builtin);
    return;
  }
  if (key === appliedKey) return;
  const choice = enabledColorThemes().find((t) => t.key === key);
  if (!choice) return useBuiltin();
  let loaded: LoadedTheme;
  try {
    loaded = await loadColorTheme(choice);
  } catch (error) {
    if (mine !== applying) return;
    if (!reported.has(key)) notify("error", `Color theme ${choice.label}: ${errorMessage(error)}`);
    reported.add(key);
    return useBuiltin();
  }
  if (mine !== applying) return;
  setThemeAttribute(themeAttributeFor(choice.uiTheme));
  applyColorTheme(loaded);
  appliedKey = key;
}

/** The colour theme picker: the built-in themes first unless one extension's themes are asked for. */
export async function pickColorTheme(extId?: string): Promise<void> {
  const { effective } = settingsStore.get();
  const key = String(effective["workbench.colorTheme"] ?? "");
  const themes = extId ? colorThemesOf(extId) : enabledColorThemes();
  const builtins = extId ? [] : THEMES.map((t) => ({ id: `builtin:${t.id}`, label: t.label, detail: "ZUVOFORGE", current: key === "" && effective["workbench.theme"] === t.id }));
  const name = extId ? installedExtension(extId)?.displayName || extId : "";
  const chosen = await pick(
    [...builtins, ...themes.map((t) => ({ id: t.key, label: t.label, detail: t.extName, current: t.key === key }))],
    "Pick a color theme",
    { title: extId ? `Color themes of ${name}` : "Select Color Theme" },
  );
  if (!chosen) return;
  if (chosen.id.startsWith("builtin:")) {
    await setSetting("user", "workbench.colorTheme", "");
    await setSetting("user", "workbench.theme", chosen.id.slice("builtin:".length));
    return;
  }
  const theme = themes.find((t) => t.key === chosen.id);
  if (!theme) return;
  await setSetting("user", "workbench.theme", themeAttributeFor(theme.uiTheme));
  await setSetting("user", "workbench.colorTheme", theme.key);
}
