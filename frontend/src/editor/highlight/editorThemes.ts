import type { ThemeId, UiTheme } from "../../theme/themes";

// The code-editor theme of each built-in theme.

export type EditorBase = "vs" | "vs-dark" | "hc-black" | "hc-light";

export interface EditorThemeData {
  base: EditorBase;
  inherit: boolean;
  rules: { token: string; foreground?: string; background?: string; fontStyle?: string }[];
  colors: Record<string, string>;
}

const DIFF = { "diffEditor.insertedTextBackground": "#9ccc2c33", "diffEditor.removedTextBackground": "#ff000033" };

const DARK: Record<string, string> = {
  "editor.background": "#121314", "editor.foreground": "#cccccc", "editorCursor.foreground": "#aeafad",
  "editor.lineHighlightBackground": "#00000000", "editor.lineHighlightBorder": "#1c1d1e",
  "editorLineNumber.foreground": "#7a7b7d", "editorLineNumber.activeForeground": "#d7d7d7",
  "editor.selectionBackground": "#264f78", "editor.inactiveSelectionBackground": "#3a3d41",
  "editorIndentGuide.background1": "#2a2b2c", "editorIndentGuide.activeBackground1": "#707070",
  "editorWidget.background": "#191a1b", "editorWidget.border": "#303133",
  "editorSuggestWidget.background": "#191a1b", "editorSuggestWidget.border": "#3a3b3d", "editorSuggestWidget.selectedBackground": "#04395e",
  "editorHoverWidget.background": "#191a1b", "editorHoverWidget.border": "#3a3b3d",
  "editorGutter.background": "#121314", "minimap.background": "#121314",
  "scrollbarSlider.background": "#79797966", "scrollbarSlider.hoverBackground": "#646464b3", "scrollbarSlider.activeBackground": "#bfbfbf66",
  "focusBorder": "#0078d4",
  "peekView.border": "#3794ff", "peekViewTitle.background": "#202122", "peekViewEditor.background": "#121314", "peekViewResult.background": "#191a1b",
};

const LIGHT: Record<string, string> = {
  "editor.background": "#ffffff", "editor.foreground": "#3b3b3b", "editorCursor.foreground": "#000000",
  "editor.lineHighlightBackground": "#00000000", "editor.lineHighlightBorder": "#eeeeee",
  "editorLineNumber.foreground": "#6e7681", "editorLineNumber.activeForeground": "#171184",
  "editor.selectionBackground": "#add6ff", "editor.inactiveSelectionBackground": "#e5ebf1",
  "editorIndentGuide.background1": "#d3d3d3", "editorIndentGuide.activeBackground1": "#939393",
  "editorWidget.background": "#f8f8f8", "editorWidget.border": "#e5e5e5",
  "editorSuggestWidget.background": "#f8f8f8", "editorSuggestWidget.border": "#c8c8c8",
  "editorHoverWidget.background": "#f8f8f8", "editorHoverWidget.border": "#c8c8c8",
  "editorGutter.background": "#ffffff", "minimap.background": "#ffffff", "focusBorder": "#005fb8",
};

export const BUILTIN_EDITOR_THEMES: Record<ThemeId, EditorThemeData> = {
  "zuvo-dark": { base: "vs-dark", inherit: true, rules: [], colors: { ...DARK, ...DIFF } },
  "zuvo-light": { base: "vs", inherit: true, rules: [], colors: { ...LIGHT, ...DIFF } },
  "zuvo-contrast": { base: "hc-black", inherit: true, rules: [], colors: { "editor.background": "#000000", "editor.foreground": "#ffffff", "focusBorder": "#f38518", ...DIFF } },
};

const DEFAULT_COLOURS: Record<EditorBase, [string, string]> = {
  vs: ["#000000", "#FFFFFF"],
  "vs-dark": ["#D4D4D4", "#1E1E1E"],
  "hc-black": ["#FFFFFF", "#000000"],
  "hc-light": ["#292929", "#FFFFFF"],
};

export const isHexColour = (v: unknown): v is string => typeof v === "string" && /^#([0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.test(v);

/** The default foreground and background of the registry's theme. */
export function defaultColours(data: EditorThemeData): [string, string] {
  const [fg, bg] = DEFAULT_COLOURS[data.base];
  const pickColour = (v: string | undefined, fallback: string, invalid: string) => (v === undefined ? fallback : isHexColour(v) ? v : invalid);
  return [pickColour(data.colors["editor.foreground"], fg, "#D4D4D4"), pickColour(data.colors["editor.background"], bg, "#1E1E1E")];
}

export function baseOf(uiTheme: UiTheme): EditorBase {
  return uiTheme === "vs" || uiTheme === "hc-black" || uiTheme === "hc-light" ? uiTheme : "vs-dark";
}
