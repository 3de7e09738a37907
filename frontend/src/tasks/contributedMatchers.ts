import type { MatcherDef, PatternDef } from "./builtinMatchers";
import { EMPTY_CATALOG, type MatcherCatalog } from "./matchers";

// Problem matchers and patterns that installed extensions contribute, looked up before the built-in
// ones. The extension host's contributions set them; until then there are none.

let catalog: MatcherCatalog = EMPTY_CATALOG;

export function setContributedMatchers(matchers: Iterable<[string, MatcherDef]>, patterns: Iterable<[string, PatternDef | PatternDef[]]>): void {
  catalog = { matchers: new Map(matchers), patterns: new Map(patterns) };
}

export function contributedMatchers(): MatcherCatalog {
  return catalog;
}
