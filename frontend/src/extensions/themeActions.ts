import type { MenuItem } from "../ui/contextMenu";

// The theme pickers an extension's menu offers, handed in by the contributions once they load.

export interface ThemeActions {
  hasColorThemes(extId: string): boolean;
  hasIconThemes(extId: string): boolean;
  pickColorTheme(extId: string): void;
  pickIconTheme(extId: string): void;
}

let actions: ThemeActions | null = null;

export function registerThemeActions(next: ThemeActions | null): void {
  actions = next;
}

export function themeActions(): ThemeActions | null {
  return actions;
}

export function themeMenuItems(extId: string): MenuItem[] {
  const a = actions;
  if (!a) return [];
  return [
    ...(a.hasColorThemes(extId) ? [{ label: "Set Color Theme", run: () => a.pickColorTheme(extId) }] : []),
    ...(a.hasIconThemes(extId) ? [{ label: "Set File Icon Theme", run: () => a.pickIconTheme(extId) }] : []),
  ];
}
