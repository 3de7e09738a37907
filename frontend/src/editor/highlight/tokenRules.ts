import type { TokenColor } from "./tokenPalette";

// Editor token rules made from an extension theme's TextMate token colours, for the editor's own
// tokenizers (languages without a grammar).

const CLASSES: [test: (scope: string) => boolean, classes: string[]][] = [
  [(s) => s.startsWith("comment"), ["comment"]],
  [(s) => s.startsWith("string.regexp") || s.startsWith("constant.regexp"), ["regexp"]],
  [(s) => s.startsWith("string"), ["string"]],
  [(s) => s.startsWith("constant.numeric"), ["number"]],
  [(s) => s.startsWith("constant.language"), ["constant"]],
  [(s) => s.startsWith("keyword.operator"), ["operator", "delimiter"]],
  [(s) => s.startsWith("keyword") || s.startsWith("storage"), ["keyword"]],
  [(s) => /^(entity\.name\.(type|class|namespace)|support\.(type|class)|entity\.other\.inherited-class)/.test(s), ["type", "type.identifier"]],
  [(s) => s.startsWith("entity.name.tag"), ["tag"]],
  [(s) => s.startsWith("entity.other.attribute-name"), ["attribute.name"]],
  [(s) => s.startsWith("entity.name.function") || s.startsWith("support.function"), ["function", "predefined"]],
  [(s) => /^variable(\.other|\.language)?(\.|$)/.test(s), ["variable", "identifier"]],
  [(s) => s.startsWith("punctuation"), ["delimiter"]],
  [(s) => s.startsWith("meta.annotation") || s.startsWith("meta.decorator") || s.startsWith("storage.type.annotation"), ["annotation"]],
  [(s) => s.startsWith("invalid"), ["invalid"]],
];

/** "#abc" gives "AABBCC"; six or eight hex digits, upper case, without "#"; anything else none. */
export function normalizeColour(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  const m = /^#?([0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.exec(value.trim());
  if (!m) return undefined;
  const hex = m[1].length <= 4 ? [...m[1]].map((c) => c + c).join("") : m[1];
  return hex.toUpperCase();
}

const texts = (value: unknown): string | string[] | undefined =>
  typeof value === "string" ? value : Array.isArray(value) && value.every((v) => typeof v === "string") ? value : undefined;

/** A theme's token colours as written, kept where their scope and settings are texts. */
export function tokenColorsOf(rules: readonly { scope?: unknown; settings?: unknown }[]): TokenColor[] {
  const out: TokenColor[] = [];
  for (const rule of rules) {
    const scope = texts(rule.scope);
    const raw = typeof rule.settings === "object" && rule.settings !== null ? (rule.settings as Record<string, unknown>) : null;
    if (!scope || !raw) continue;
    const settings: NonNullable<TokenColor["settings"]> = {};
    for (const key of ["foreground", "background", "fontStyle"] as const) if (typeof raw[key] === "string") settings[key] = raw[key] as string;
    out.push({ scope, settings });
  }
  return out;
}

export interface EditorRule {
  token: string;
  foreground?: string;
  background?: string;
  fontStyle?: string;
}

export function tokenRulesFrom(tokenColors: readonly TokenColor[]): EditorRule[] {
  const byToken = new Map<string, EditorRule>();
  for (const tc of tokenColors) {
    const s = tc.settings;
    if (!tc.scope || !s || (!s.foreground && !s.background && s.fontStyle === undefined)) continue;
    const scopes = Array.isArray(tc.scope) ? tc.scope : tc.scope.split(",");
    const colours: Omit<EditorRule, "token"> = {};
    const fg = normalizeColour(s.foreground);
    const bg = normalizeColour(s.background);
    if (fg) colours.foreground = fg;
    if (bg) colours.background = bg;
    if (s.fontStyle !== undefined) colours.fontStyle = s.fontStyle;
    for (const selector of scopes) {
      const words = selector.trim().split(/\s+/);
      const scope = words[words.length - 1];
      if (!scope) continue;
      const classes = CLASSES.find(([test]) => test(scope))?.[1] ?? [];
      for (const token of [scope, ...classes]) byToken.set(token, { ...(byToken.get(token) ?? { token }), ...colours });
    }
  }
  return [...byToken.values()];
}
