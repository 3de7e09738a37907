// The built-in themes; their colours live in the style sheet under [data-theme].

export const THEMES = [
  { id: "zuvo-dark", label: "ZUVO Dark" },
  { id: "zuvo-light", label: "ZUVO Light" },
  { id: "zuvo-contrast", label: "ZUVO High Contrast" },
] as const;

export type ThemeId = (typeof THEMES)[number]["id"];

export type UiTheme = "vs" | "vs-dark" | "hc-black" | "hc-light";

export function normalizeUiTheme(value: unknown): UiTheme {
  return value === "vs" || value === "hc-black" || value === "hc-light" ? value : "vs-dark";
}

export function themeAttributeFor(uiTheme: UiTheme): ThemeId {
  if (uiTheme === "vs" || uiTheme === "hc-light") return "zuvo-light";
  if (uiTheme === "hc-black") return "zuvo-contrast";
  return "zuvo-dark";
}

export function setThemeAttribute(theme: string): void {
  const valid = THEMES.some((t) => t.id === theme) ? theme : "zuvo-dark";
  document.documentElement.setAttribute("data-theme", valid);
}

/** The variables every built-in theme defines; extension themes and web views build on them. */
export const ZV_COLOR_VARIABLES = [
  "bg", "surface", "surface-2", "surface-3", "hover", "active", "line", "line-strong", "tabs", "fg", "chat-fg", "muted", "faint",
  "brand", "accent", "accent-hover", "accent-fg", "accent-soft", "danger", "warning", "info", "success", "engine-claude",
  "engine-codex", "engine-gemini", "engine-other", "engine-shell", "git-modified", "git-added", "git-deleted", "git-untracked",
  "git-conflict", "titlebar", "activitybar", "statusbar", "activity-fg", "activity-active-fg", "statusbar-fg", "statusbar-hover",
  "tab-fg", "tab-active-fg", "input", "input-line", "toolbar-hover", "command-center", "command-center-line", "button-2",
  "button-2-hover", "badge", "badge-fg", "scrollbar",
].map((name) => `--zv-${name}`);
