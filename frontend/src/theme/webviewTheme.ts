import { cssVariableForId, editorFontFamily, isColorId, isSafeColor } from "../base/cssValues";
import type { LoadedTheme } from "./extensionTheme";

// The --vscode- variables extension web views read, built from the workbench's own colours.

export type ThemeKind = "light" | "dark" | "highContrast" | "highContrastLight";

export interface ColorDefault {
  id: string;
  defaults: { light?: string; dark?: string; highContrast?: string; highContrastLight?: string };
}

// The colours a web view finds before the workbench's own are laid over them: id, dark, light.
const FIXED_DEFAULTS: readonly (readonly [id: string, dark: string, light: string])[] = [
  ["widget.shadow", "#0000005c", "#00000029"],
  ["editorError.foreground", "#f85149", "#e51400"],
  ["editorWarning.foreground", "#cca700", "#bf8803"],
  ["editorInfo.foreground", "#3794ff", "#1a85ff"],
  ["scrollbarSlider.hoverBackground", "#646464b3", "#646464b3"],
  ["scrollbarSlider.activeBackground", "#bfbfbf66", "#00000099"],
  ["editor.background", "#121314", "#ffffff"],
  ["editor.foreground", "#d7d7d7", "#3b3b3b"],
  ["editor.selectionBackground", "#264f78", "#add6ff"],
  ["editor.lineHighlightBackground", "#ffffff0a", "#0000000a"],
  ["editorLineNumber.foreground", "#6e7681", "#6e7681"],
  ["editorCursor.foreground", "#aeafad", "#000000"],
  ["inputValidation.errorBackground", "#5a1d1d", "#f2dede"],
  ["inputValidation.errorBorder", "#be1100", "#be1100"],
  ["inputValidation.infoBackground", "#063b49", "#d6ecf2"],
  ["inputValidation.infoBorder", "#007acc", "#007acc"],
  ["inputValidation.warningBackground", "#352a05", "#f6f5d2"],
  ["inputValidation.warningBorder", "#b89500", "#b89500"],
  ["toolbar.hoverOutline", "#00000000", "#00000000"],
  ["contrastBorder", "#00000000", "#00000000"],
  ["editorWidget.background", "#202020", "#f8f8f8"],
  ["editorWidget.foreground", "#cccccc", "#3b3b3b"],
  ["editorWidget.border", "#454545", "#c8c8c8"],
  ["editorHoverWidget.background", "#202020", "#f8f8f8"],
  ["editorHoverWidget.border", "#454545", "#c8c8c8"],
  ["editorSuggestWidget.background", "#202020", "#f8f8f8"],
  ["editorSuggestWidget.border", "#454545", "#c8c8c8"],
  ["editorSuggestWidget.foreground", "#cccccc", "#3b3b3b"],
  ["editorSuggestWidget.selectedBackground", "#04395e", "#dbe7f5"],
  ["editor.findMatchBackground", "#9e6a03", "#a8ac94"],
  ["editor.findMatchHighlightBackground", "#ea5c0055", "#ea5c0055"],
  ["editor.selectionHighlightBackground", "#add6ff26", "#add6ff80"],
  ["editor.wordHighlightBackground", "#575757b8", "#57575740"],
  ["editorIndentGuide.background1", "#404040", "#d3d3d3"],
  ["editorIndentGuide.activeBackground1", "#707070", "#939393"],
  ["editorWhitespace.foreground", "#e3e4e229", "#33333333"],
  ["editorBracketMatch.background", "#0064001a", "#0064001a"],
  ["editorBracketMatch.border", "#888888", "#b9b9b9"],
  ["editorGutter.background", "#121314", "#ffffff"],
  ["editorLink.activeForeground", "#4e94ce", "#0000ff"],
  ["editorGhostText.foreground", "#ffffff56", "#00000077"],
  ["editorOverviewRuler.border", "#7f7f7f4d", "#7f7f7f4d"],
  ["diffEditor.insertedTextBackground", "#9ccc2c33", "#9ccc2c40"],
  ["diffEditor.removedTextBackground", "#ff000033", "#ff000033"],
  ["diffEditor.insertedLineBackground", "#9bb95533", "#9bb95533"],
  ["diffEditor.removedLineBackground", "#ff000033", "#ff000033"],
  ["list.errorForeground", "#f88070", "#b01011"],
  ["list.warningForeground", "#cca700", "#855f00"],
  ["list.focusBackground", "#04395e", "#dbe7f5"],
  ["list.focusForeground", "#cccccc", "#3b3b3b"],
  ["tree.indentGuidesStroke", "#585858", "#a9a9a9"],
  ["checkbox.selectBackground", "#202020", "#f8f8f8"],
  ["peekView.border", "#3794ff", "#1a85ff"],
  ["peekViewEditor.background", "#001f33", "#f2f8fc"],
  ["peekViewResult.background", "#252526", "#f3f3f3"],
  ["merge.currentHeaderBackground", "#367366", "#40c8ae80"],
  ["merge.incomingHeaderBackground", "#395f8f", "#40a6ff80"],
  ["minimapSlider.background", "#79797933", "#64646433"],
  ["terminal.selectionBackground", "#264f78", "#add6ff"],
  ["terminal.ansiBlack", "#000000", "#000000"],
  ["terminal.ansiRed", "#cd3131", "#cd3131"],
  ["terminal.ansiGreen", "#0dbc79", "#00bc00"],
  ["terminal.ansiYellow", "#e5e510", "#949800"],
  ["terminal.ansiBlue", "#2472c8", "#0451a5"],
  ["terminal.ansiMagenta", "#bc3fbc", "#bc05bc"],
  ["terminal.ansiCyan", "#11a8cd", "#0598bc"],
  ["terminal.ansiWhite", "#e5e5e5", "#555555"],
];

const DARK_DEFAULTS: Record<string, string> = Object.fromEntries(FIXED_DEFAULTS.map(([id, dark]) => [id, dark]));
const LIGHT_DEFAULTS: Record<string, string> = Object.fromEntries(FIXED_DEFAULTS.map(([id, , light]) => [id, light]));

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
