import { isHexColor } from "../base/cssValues";
import { extensionThemeStore, type LoadedTheme } from "./extensionTheme";

// Lays an extension colour theme over the built-in one through the --zv- variables.

/** For each variable, the theme colours that feed it; the first valid one wins. */
export const THEME_VARIABLE_MAP: Record<string, string[]> = {
  "--zv-bg": ["editor.background"],
  "--zv-surface": ["sideBar.background", "editorGroupHeader.tabsBackground", "editor.background"],
  "--zv-tabs": ["editorGroupHeader.tabsBackground", "tab.inactiveBackground", "sideBar.background", "editor.background"],
  "--zv-surface-2": ["editorWidget.background", "dropdown.background", "sideBar.background"],
  "--zv-surface-3": ["input.background", "list.inactiveSelectionBackground"],
  "--zv-hover": ["list.hoverBackground"],
  "--zv-active": ["list.activeSelectionBackground", "list.inactiveSelectionBackground"],
  "--zv-line": ["sideBar.border", "panel.border", "editorGroup.border", "tab.border"],
  "--zv-line-strong": ["input.border", "dropdown.border", "editorWidget.border", "panel.border"],
  "--zv-fg": ["foreground", "editor.foreground"],
  "--zv-muted": ["descriptionForeground", "sideBar.foreground", "tab.inactiveForeground"],
  "--zv-faint": ["disabledForeground", "editorLineNumber.foreground"],
  "--zv-accent": ["button.background", "focusBorder", "activityBarBadge.background"],
  "--zv-accent-hover": ["button.hoverBackground", "button.background"],
  "--zv-accent-fg": ["button.foreground"],
  "--zv-accent-soft": ["list.activeSelectionBackground", "editor.selectionBackground"],
  "--zv-danger": ["errorForeground", "editorError.foreground"],
  "--zv-warning": ["editorWarning.foreground", "list.warningForeground"],
  "--zv-info": ["textLink.foreground", "editorInfo.foreground"],
  "--zv-success": ["gitDecoration.addedResourceForeground", "terminal.ansiGreen"],
  "--zv-git-modified": ["gitDecoration.modifiedResourceForeground"],
  "--zv-git-added": ["gitDecoration.addedResourceForeground"],
  "--zv-git-deleted": ["gitDecoration.deletedResourceForeground"],
  "--zv-git-untracked": ["gitDecoration.untrackedResourceForeground"],
  "--zv-git-conflict": ["gitDecoration.conflictingResourceForeground"],
  "--zv-titlebar": ["titleBar.activeBackground"],
  "--zv-activitybar": ["activityBar.background"],
  "--zv-activity-fg": ["activityBar.inactiveForeground"],
  "--zv-activity-active-fg": ["activityBar.foreground"],
  "--zv-statusbar": ["statusBar.background"],
  "--zv-statusbar-fg": ["statusBar.foreground"],
  "--zv-tab-fg": ["tab.inactiveForeground"],
  "--zv-tab-active-fg": ["tab.activeForeground"],
  "--zv-input": ["input.background"],
  "--zv-input-line": ["input.border"],
  "--zv-command-center": ["commandCenter.background", "input.background"],
  "--zv-command-center-line": ["commandCenter.border", "input.border"],
  "--zv-button-2": ["button.secondaryBackground"],
  "--zv-button-2-hover": ["button.secondaryHoverBackground"],
  "--zv-badge": ["badge.background", "activityBarBadge.background"],
  "--zv-badge-fg": ["badge.foreground", "activityBarBadge.foreground"],
  "--zv-scrollbar": ["scrollbarSlider.background"],
};

const TERMINAL_COLOURS = ["black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"];

function terminalMap(): Record<string, string> {
  const map: Record<string, string> = {
    "--zv-term-background": "terminal.background",
    "--zv-term-foreground": "terminal.foreground",
    "--zv-term-cursor": "terminalCursor.foreground",
  };
  for (const c of TERMINAL_COLOURS) {
    const cap = c[0].toUpperCase() + c.slice(1);
    map[`--zv-term-${c}`] = `terminal.ansi${cap}`;
    map[`--zv-term-bright-${c}`] = `terminal.ansiBright${cap}`;
  }
  return map;
}

/** The --zv- values a theme sets: only valid hex colours ever pass. */
export function themeVariables(colors: Record<string, string>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [variable, ids] of Object.entries(THEME_VARIABLE_MAP)) {
    const value = ids.map((id) => colors[id]).find(isHexColor);
    if (value) out[variable] = value;
  }
  for (const [variable, id] of Object.entries(terminalMap())) if (isHexColor(colors[id])) out[variable] = colors[id];
  return out;
}

let applied: string[] = [];
const editorHooks = new Set<(theme: LoadedTheme | null) => void>();

/** The code editor defines its theme from the active extension theme through this hook. */
export function onEditorTheme(hook: (theme: LoadedTheme | null) => void): () => void {
  editorHooks.add(hook);
  return () => editorHooks.delete(hook);
}

export function applyColorTheme(theme: LoadedTheme | null, root: HTMLElement = document.documentElement): void {
  for (const variable of applied) root.style.removeProperty(variable);
  applied = [];
  if (theme) {
    for (const [variable, value] of Object.entries(themeVariables(theme.colors))) {
      root.style.setProperty(variable, value);
      applied.push(variable);
    }
  }
  for (const hook of editorHooks) hook(theme);
  extensionThemeStore.set((s) => ({ active: theme, version: s.version + 1 }));
}
