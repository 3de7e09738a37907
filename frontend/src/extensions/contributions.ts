import { loadDisabled, extensionsStore } from "../settings/prefs";
import { settingsStore } from "../settings/useSettings";
import { applyThemeSettings, colorThemesOf, pickColorTheme } from "./colorThemes";
import { applyEditorContributions } from "./editorContributions";
import { applyIconThemeSetting, enabledIconThemes, pickIconTheme, watchLanguagesForIcons } from "./iconThemes";
import { registerThemeActions } from "./themeActions";
import { enabledExtensions, onFirstInstall, refresh, vsixStore, type VsixState } from "../services/extensions/vsixStore";

// What the installed extensions contribute as data, applied from the shell's start: the colour and
// file icon themes the settings name, and the editor's languages, grammars and snippets, redone
// when the settings, the installed list or the disabled list change.

const iconThemesOf = (extId: string) => enabledIconThemes().filter((t) => t.extId.toLowerCase() === extId.toLowerCase());

/** After a first install: its colour themes to pick from, else its icon themes. */
export function offerThemes(extId: string): void {
  if (colorThemesOf(extId).length > 0) void pickColorTheme(extId);
  else if (iconThemesOf(extId).length > 0) void pickIconTheme(extId);
}

function signature(effective: Record<string, unknown>, vsix: VsixState, keys: string[]): string {
  return JSON.stringify([keys.map((k) => effective[k]), vsix.loaded, extensionsStore.get(), vsix.installed.map((e) => [e.id, e.version])]);
}

export function startExtensionContributions(): () => void {
  let colorSeen = "";
  let iconSeen = "";
  let enabledSeen = "";
  const check = () => {
    const { effective } = settingsStore.get();
    const vsix = vsixStore.get();
    const color = signature(effective, vsix, ["workbench.theme", "workbench.colorTheme"]);
    const icon = signature(effective, vsix, ["workbench.iconTheme"]);
    if (color !== colorSeen) {
      colorSeen = color;
      void applyThemeSettings();
    }
    if (icon !== iconSeen) {
      iconSeen = icon;
      void applyIconThemeSetting();
    }
    const enabled = enabledExtensions(vsix.installed, extensionsStore.get().disabled);
    const enabledNow = JSON.stringify(enabled.map((e) => [e.id, e.version]));
    if (vsix.loaded && enabledNow !== enabledSeen) {
      enabledSeen = enabledNow;
      void applyEditorContributions(enabled);
    }
  };
  const stops = [settingsStore.subscribe(check), vsixStore.subscribe(check), extensionsStore.subscribe(check), watchLanguagesForIcons()];
  registerThemeActions({
    hasColorThemes: (extId) => colorThemesOf(extId).length > 0,
    hasIconThemes: (extId) => iconThemesOf(extId).length > 0,
    pickColorTheme: (extId) => void pickColorTheme(extId),
    pickIconTheme: (extId) => void pickIconTheme(extId),
  });
  onFirstInstall((extension) => offerThemes(extension.id));
  check();
  void Promise.all([loadDisabled(), refresh()]);
  return () => {
    for (const stop of stops) stop();
    registerThemeActions(null);
    onFirstInstall(null);
  };
}
