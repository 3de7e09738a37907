import type { MatcherDef, PatternDef } from "./builtinMatchers";
import { EMPTY_CATALOG, type MatcherCatalog } from "./matchers";

// Problem matchers and patterns that enabled extensions contribute, looked up before the built-in
// ones. The workbench sets them from the extensions' manifests whenever that list changes.

let catalog: MatcherCatalog = EMPTY_CATALOG;

export function setContributedMatchers(matchers: Iterable<[string, MatcherDef]>, patterns: Iterable<[string, PatternDef | PatternDef[]]>): void {
  catalog = { matchers: new Map(matchers), patterns: new Map(patterns) };
}

export function contributedMatchers(): MatcherCatalog {
  return catalog;
}

type Named = { name?: unknown } & Record<string, unknown>;

const namedEntries = (list: unknown): Named[] =>
  (Array.isArray(list) ? list : []).filter((e): e is Named => typeof e === "object" && e !== null && typeof (e as Named).name === "string" && (e as Named).name !== "");

/**
 * The matchers and patterns of `manifests`' `contributes.problemMatchers` and `problemPatterns`, by
 * name without their "$"; a pattern with `patterns` is a multi-line one. The first of a name wins.
 */
export function catalogFromManifests(manifests: readonly unknown[]): { matchers: [string, MatcherDef][]; patterns: [string, PatternDef | PatternDef[]][] } {
  const matchers = new Map<string, MatcherDef>();
  const patterns = new Map<string, PatternDef | PatternDef[]>();
  for (const manifest of manifests) {
    const contributes = (manifest as { contributes?: { problemMatchers?: unknown; problemPatterns?: unknown } } | null)?.contributes;
    for (const { name, ...def } of namedEntries(contributes?.problemPatterns)) {
      if (patterns.has(String(name))) continue;
      if (Array.isArray(def.patterns)) patterns.set(String(name), def.patterns as PatternDef[]);
      else if (typeof def.regexp === "string") patterns.set(String(name), def as unknown as PatternDef);
    }
    for (const { name, ...def } of namedEntries(contributes?.problemMatchers)) {
      if (!matchers.has(String(name))) matchers.set(String(name), { ...(def as MatcherDef), name: String(name) });
    }
  }
  return { matchers: [...matchers], patterns: [...patterns] };
}
