// Values from outside (extension themes, settings an untrusted folder may set) reach style sheets
// only through these checks, so none of them can close a declaration or a rule.

const HEX = /^#(?:[0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/;
const RGB = /^rgba?\(\s*\d{1,3}(?:\.\d+)?%?\s*(?:,\s*|\s+)\d{1,3}(?:\.\d+)?%?\s*(?:,\s*|\s+)\d{1,3}(?:\.\d+)?%?\s*(?:(?:,|\/)\s*(?:0|1|0?\.\d+|\d{1,3}%)\s*)?\)$/;
const COLOUR_ID = /^[A-Za-z][A-Za-z0-9_-]*(?:\.[A-Za-z0-9_-]+)*$/;
// A family name: quoted without quotes, escapes, brackets or line breaks, or unquoted words.
const FAMILY_NAME = /^(?:'[^'"\\;{}()<>\r\n]+'|"[^'"\\;{}()<>\r\n]+"|[\p{L}_-][\p{L}\p{N} _-]*)$/u;

export function isHexColor(value: unknown): value is string {
  return typeof value === "string" && HEX.test(value);
}

/** A colour a style sheet may carry: a hex colour or a plain rgb()/rgba() with numbers only. */
export function isSafeColor(value: unknown): value is string {
  return typeof value === "string" && (HEX.test(value) || RGB.test(value));
}

/** A theme colour id ("editor.background"); it becomes part of a CSS variable name. */
export function isColorId(value: unknown): value is string {
  return typeof value === "string" && value.length <= 200 && COLOUR_ID.test(value);
}

export function cssVariableForId(id: string): string {
  return `--vscode-${id.replace(/\./g, "-")}`;
}

export const DEFAULT_EDITOR_FONT = "'Cascadia Code', 'Cascadia Mono', 'JetBrains Mono', Consolas, 'DejaVu Sans Mono', 'Ubuntu Mono', 'Liberation Mono', monospace";

/** A font-family list made only of family names, or null when any part is something else. */
export function safeFontFamily(value: unknown): string | null {
  if (typeof value !== "string" || value.length === 0 || value.length > 300) return null;
  const parts = value.split(",").map((p) => p.trim());
  return parts.every((p) => FAMILY_NAME.test(p)) ? parts.join(", ") : null;
}

/** The editor font for a style sheet: the value when it is a safe family list, else the default. */
export function editorFontFamily(value: unknown): string {
  return safeFontFamily(value) ?? DEFAULT_EDITOR_FONT;
}
