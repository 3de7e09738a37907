import type { AddOn } from "./addOn";

// The view's search text: words beginning with "@" filter the rows, the others are searched for in
// each row's text and together form the registry query.

export const FILTER_TOKENS: { label: string; token: string }[] = [
  { label: "Installed", token: "@installed" },
  { label: "Enabled", token: "@enabled" },
  { label: "Disabled", token: "@disabled" },
  { label: "Running", token: "@running" },
  { label: "Built-in", token: "@builtin" },
  { label: "Agents", token: "@agents" },
  { label: "Language servers", token: "@languages" },
  { label: "Themes", token: "@themes" },
  { label: "Installed from the marketplace", token: "@extensions" },
];

export interface ParsedSearch {
  tokens: string[];
  words: string[];
  /** The registry query: the words that are not tokens. */
  query: string;
}

export function parseSearch(text: string): ParsedSearch {
  const all = text.trim().split(/\s+/).filter((w) => w !== "");
  const tokens = all.filter((w) => w.startsWith("@")).map((w) => w.toLowerCase());
  const words = all.filter((w) => !w.startsWith("@"));
  return { tokens, words, query: words.join(" ") };
}

export interface FilterFacts {
  disabled: readonly string[];
  /** Whether the extension host runs the add-on; nothing runs until the host exists. */
  running?: (addOn: AddOn) => boolean;
}

function tokenHolds(token: string, addOn: AddOn, facts: FilterFacts): boolean {
  const disabled = facts.disabled.includes(addOn.id);
  switch (token) {
    case "@installed": return addOn.installed;
    case "@enabled": return addOn.installed && !disabled;
    case "@disabled": return disabled;
    case "@builtin": return addOn.builtIn;
    case "@running": return addOn.kind === "extension" && (facts.running?.(addOn) ?? false);
    case "@extensions": return addOn.kind === "extension";
    case "@agents": return addOn.kind === "agent";
    case "@languages": return addOn.kind === "language";
    case "@themes": return addOn.kind === "theme" || (addOn.categories ?? []).includes("Themes");
    default: return false;
  }
}

export function passes(addOn: AddOn, search: ParsedSearch, facts: FilterFacts): boolean {
  if (!search.tokens.every((token) => tokenHolds(token, addOn, facts))) return false;
  const text = `${addOn.name} ${addOn.publisher} ${addOn.description}`.toLowerCase();
  return search.words.every((word) => text.includes(word.toLowerCase()));
}

/** The search text with `token` in front, unless it is there already. */
export function withToken(text: string, token: string): string {
  if (parseSearch(text).tokens.includes(token)) return text;
  return text.trim() === "" ? `${token} ` : `${token} ${text.trimStart()}`;
}
