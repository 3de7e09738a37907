import { cssVariableForId, editorFontFamily, isColorId, isSafeColor } from "./cssValues";
import type { LoadedTheme } from "./extensionTheme";

// The --vscode- variables extension web views read, built from the workbench's own colours.

export type ThemeKind = "light" | "dark" | "highContrast" | "highContrastLight";

export interface ColorDefault {
  id: string;
  defaults: { light?: string; dark?: string; highContrast?: string; highContrastLight?: string };
}

const DARK_DEFAULTS: Record<string, string> = {
  "widget.shadow": "#0000005c",
  "editorError.foreground": "#f85149",
  "editorWarning.foreground": "#cca700",
  "editorInfo.foreground": "#3794ff",
  "scrollbarSlider.hoverBackground": "#646464b3",
  "scrollbarSlider.activeBackground": "#bfbfbf66",
  "editor.background": "#121314",
  "editor.foreground": "#d7d7d7",
  "editor.selectionBackground": "#264f78",
  "editor.lineHighlightBackground": "#ffffff0a",
  "editorLineNumber.foreground": "#6e7681",
  "editorCursor.foreground": "#aeafad",
  "inputValidation.errorBackground": "#5a1d1d",
  "inputValidation.errorBorder": "#be1100",
  "toolbar.hoverOutline": "#00000000",
  "contrastBorder": "#00000000",
};

const LIGHT_DEFAULTS: Record<string, string> = {
  "widget.shadow": "#00000029",
  "editorError.foreground": "#e51400",
  "editorWarning.foreground": "#bf8803",
  "editorInfo.foreground": "#1a85ff",
  "scrollbarSlider.hoverBackground": "#646464b3",
  "scrollbarSlider.activeBackground": "#00000099",
  "editor.background": "#ffffff",
  "editor.foreground": "#3b3b3b",
  "editor.selectionBackground": "#add6ff",
  "editor.lineHighlightBackground": "#0000000a",
  "editorLineNumber.foreground": "#6e7681",
  "editorCursor.foreground": "#000000",
  "inputValidation.errorBackground": "#f2dede",
  "inputValidation.errorBorder": "#be1100",
  "toolbar.hoverOutline": "#00000000",
  "contrastBorder": "#00000000",
};

/** Which workbench variable feeds which web view colour ids. */
export const WEBVIEW_VARIABLE_MAP: Record<string, string[]> = {
  "--zv-fg": ["foreground", "icon.foreground", "textPreformat.foreground", "button.secondaryForeground", "input.foreground", "inputOption.activeForeground", "dropdown.foreground", "checkbox.foreground", "badge.foreground", "list.activeSelectionForeground", "sideBar.foreground", "sideBarTitle.foreground", "sideBarSectionHeader.foreground", "panelTitle.activeForeground", "titleBar.activeForeground", "menu.foreground", "quickInput.foreground", "keybindingLabel.foreground", "notifications.foreground", "notificationCenterHeader.foreground", "terminal.foreground", "charts.foreground", "chat.avatarForeground", "banner.foreground", "settings.headerForeground"],
  "--zv-muted": ["descriptionForeground", "panelTitle.inactiveForeground"],
  "--zv-faint": ["disabledForeground", "input.placeholderForeground"],
  "--zv-danger": ["errorForeground", "charts.red"],
  "--zv-accent": ["focusBorder", "button.background", "inputOption.activeBorder", "progressBar.background", "list.focusOutline", "panelTitle.activeBorder", "statusBarItem.remoteBackground", "tab.activeBorderTop", "menu.selectionBackground", "sash.hoverBorder"],
  "--zv-line-strong": ["widget.border", "textBlockQuote.border", "textSeparator.foreground", "menu.separatorBackground", "menu.border", "pickerGroup.border", "keybindingLabel.border", "keybindingLabel.bottomBorder", "notifications.border", "charts.lines", "chat.requestBorder"],
  "--zv-accent-soft": ["selection.background", "inputOption.activeBackground", "list.activeSelectionBackground", "quickInputList.focusBackground", "banner.background"],
  "--zv-info": ["textLink.foreground", "textLink.activeForeground", "list.highlightForeground", "pickerGroup.foreground", "notificationLink.foreground", "charts.blue"],
  "--zv-surface-2": ["textBlockQuote.background", "textCodeBlock.background", "dropdown.listBackground", "menu.background", "quickInput.background", "notifications.background", "chat.requestBackground", "welcomePage.tileBackground"],
  "--zv-surface-3": ["textPreformat.background", "badge.background", "quickInputTitle.background", "keybindingLabel.background", "notificationCenterHeader.background", "chat.avatarBackground"],
  "--zv-accent-fg": ["button.foreground", "statusBarItem.remoteForeground", "menu.selectionForeground"],
  "--zv-accent-hover": ["button.hoverBackground"],
  "--zv-button-2": ["button.secondaryBackground"],
  "--zv-button-2-hover": ["button.secondaryHoverBackground"],
  "--zv-input": ["input.background", "dropdown.background", "checkbox.background"],
  "--zv-input-line": ["input.border", "dropdown.border", "checkbox.border", "panelInput.border"],
  "--zv-active": ["list.inactiveSelectionBackground", "list.dropBackground", "toolbar.activeBackground"],
  "--zv-hover": ["list.hoverBackground"],
  "--zv-scrollbar": ["scrollbarSlider.background"],
  "--zv-surface": ["sideBar.background", "sideBarSectionHeader.background", "panel.background", "tab.inactiveBackground", "editorGroupHeader.tabsBackground"],
  "--zv-line": ["sideBar.border", "sideBarSectionHeader.border", "panel.border", "activityBar.border", "statusBar.border", "titleBar.border", "tab.border", "editorGroup.border"],
  "--zv-activitybar": ["activityBar.background"],
  "--zv-activity-active-fg": ["activityBar.foreground"],
  "--zv-activity-fg": ["activityBar.inactiveForeground"],
  "--zv-badge": ["activityBarBadge.background"],
  "--zv-badge-fg": ["activityBarBadge.foreground"],
  "--zv-statusbar": ["statusBar.background"],
  "--zv-statusbar-fg": ["statusBar.foreground"],
  "--zv-statusbar-hover": ["statusBarItem.hoverBackground"],
  "--zv-titlebar": ["titleBar.activeBackground", "titleBar.inactiveBackground"],
  "--zv-bg": ["tab.activeBackground", "terminal.background"],
  "--zv-tab-active-fg": ["tab.activeForeground"],
  "--zv-tab-fg": ["tab.inactiveForeground"],
  "--zv-toolbar-hover": ["toolbar.hoverBackground"],
  "--zv-git-modified": ["gitDecoration.modifiedResourceForeground"],
  "--zv-git-added": ["gitDecoration.addedResourceForeground"],
  "--zv-git-deleted": ["gitDecoration.deletedResourceForeground"],
  "--zv-git-untracked": ["gitDecoration.untrackedResourceForeground"],
  "--zv-git-conflict": ["gitDecoration.conflictingResourceForeground"],
  "--zv-warning": ["charts.yellow"],
  "--zv-success": ["charts.green"],
};

export function themeKind(active: LoadedTheme | null, themeAttribute: string): ThemeKind {
  if (active) {
    const ui = active.choice.uiTheme;
    return ui === "vs" ? "light" : ui === "hc-black" ? "highContrast" : ui === "hc-light" ? "highContrastLight" : "dark";
  }
  if (themeAttribute.includes("contrast")) return "highContrast";
  if (themeAttribute.includes("light")) return "light";
  return "dark";
}

export const BODY_CLASS: Record<ThemeKind, string> = {
  light: "vscode-light",
  dark: "vscode-dark",
  highContrast: "vscode-high-contrast",
  highContrastLight: "vscode-high-contrast-light",
};

const isLightKind = (k: ThemeKind) => k === "light" || k === "highContrastLight";

function defaultFor(def: ColorDefault, kind: ThemeKind): string | undefined {
  const d = def.defaults;
  if (kind === "highContrast") return d.highContrast ?? d.dark;
  if (kind === "highContrastLight") return d.highContrastLight ?? d.light;
  return kind === "light" ? d.light : d.dark;
}

export interface WebviewThemeInput {
  kind: ThemeKind;
  variables: Record<string, string>; // current --zv- values
  editorColors: Record<string, string>; // the built-in editor theme's colours
  active: LoadedTheme | null;
  colorDefaults: ColorDefault[];
  fontFamily: unknown;
  fontSize: number;
}

/** The colour table of a web view: only ids and values that pass the checks are kept. */
export function webviewColors(input: WebviewThemeInput): Record<string, string> {
  const colors: Record<string, string> = { ...(isLightKind(input.kind) ? LIGHT_DEFAULTS : DARK_DEFAULTS) };
  const put = (id: string, value: unknown) => {
    if (isColorId(id) && isSafeColor(value)) colors[id] = value;
  };
  for (const [variable, ids] of Object.entries(WEBVIEW_VARIABLE_MAP)) for (const id of ids) put(id, input.variables[variable]?.trim());
  for (const [id, value] of Object.entries(input.editorColors)) put(id, value);
  for (const [id, value] of Object.entries(input.active?.colors ?? {})) put(id, value);
  const byId = new Map(input.colorDefaults.map((d) => [d.id, d]));
  for (const def of input.colorDefaults) {
    if (def.id in colors) continue;
    let value = defaultFor(def, input.kind);
    // A default may name another colour; follow such references a few steps at most.
    for (let step = 0; step < 5 && typeof value === "string" && !value.startsWith("#") && !value.startsWith("rgb"); step++) {
      value = colors[value] ?? (byId.get(value) ? defaultFor(byId.get(value)!, input.kind) : undefined);
    }
    put(def.id, value);
  }
  return colors;
}

export function webviewThemeCss(input: WebviewThemeInput): string {
  const lines = Object.entries(webviewColors(input)).map(([id, value]) => `${cssVariableForId(id)}: ${value};`);
  const font = editorFontFamily(input.fontFamily);
  const size = Number.isFinite(input.fontSize) ? Math.round(input.fontSize) : 14;
  lines.push(
    `--vscode-font-family: -apple-system, BlinkMacSystemFont, "Segoe WPC", "Segoe UI", "Ubuntu", "Droid Sans", sans-serif;`,
    "--vscode-font-weight: normal;",
    "--vscode-font-size: 13px;",
    `--vscode-editor-font-family: ${font};`,
    "--vscode-editor-font-weight: normal;",
    `--vscode-editor-font-size: ${size}px;`,
    `--monaco-monospace-font: ${font};`,
    `color-scheme: ${isLightKind(input.kind) ? "light" : "dark"};`,
  );
  return lines.join("\n");
}

/** A colour reference: a literal colour, or a variable of the web view theme. */
export function colorReference(ref: unknown, colors: Record<string, string>): string | undefined {
  const id = typeof ref === "string" ? ref : typeof ref === "object" && ref !== null ? (ref as { id?: unknown }).id : undefined;
  if (typeof id !== "string") return undefined;
  if (isSafeColor(id)) return id;
  if (!isColorId(id)) return undefined;
  return colors[id] ?? `var(${cssVariableForId(id)})`;
}
