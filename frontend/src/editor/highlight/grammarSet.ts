// The grammar set built from the enabled extensions' "grammars" contributions.

export interface GrammarExtension {
  id: string;
  name: string;
  /** Folder of the extension's package.json, for resolving grammar paths. */
  location: string;
  grammars: unknown;
  /** Maps a contributed language id to the one the editor uses. */
  mapLanguage?: (id: string) => string;
}

export interface GrammarEntry {
  extensionId: string;
  extensionName: string;
  scopeName: string;
  path: string;
  language: string | null;
  tokenTypes: Record<string, number>;
}

export interface GrammarSet {
  byScope: Map<string, GrammarEntry>;
  byLanguage: Map<string, string>;
  injections: Map<string, string[]>;
  signature: string;
}

const TOKEN_TYPES: Record<string, number> = { other: 0, comment: 1, string: 2 };

export function resolvePath(location: string, path: string): string {
  const parts = `${location.replace(/\/+$/, "")}/${path}`.split("/");
  const out: string[] = [];
  for (const p of parts) {
    if (p === "." || (p === "" && out.length > 0)) continue;
    if (p === "..") out.pop();
    else out.push(p);
  }
  return out.join("/");
}

export function buildGrammarSet(extensions: readonly GrammarExtension[]): GrammarSet {
  const byScope = new Map<string, GrammarEntry>();
  const exact = new Map<string, string>();
  const mapped = new Map<string, string>();
  const injections = new Map<string, string[]>();
  for (const ext of extensions) {
    if (!Array.isArray(ext.grammars)) continue;
    for (const g of ext.grammars as Record<string, unknown>[]) {
      if (!g || typeof g.scopeName !== "string" || !g.scopeName || typeof g.path !== "string" || !g.path) continue;
      const named = typeof g.language === "string" && g.language ? g.language : null;
      const language = named ? (ext.mapLanguage?.(named) ?? named) : null;
      const tokenTypes: Record<string, number> = {};
      if (g.tokenTypes && typeof g.tokenTypes === "object") {
        for (const [scope, type] of Object.entries(g.tokenTypes as Record<string, unknown>)) {
          if (typeof type === "string" && type in TOKEN_TYPES) tokenTypes[scope] = TOKEN_TYPES[type];
        }
      }
      byScope.set(g.scopeName, { extensionId: ext.id, extensionName: ext.name, scopeName: g.scopeName, path: resolvePath(ext.location, g.path), language, tokenTypes });
      if (named) exact.set(named, g.scopeName);
      if (language) mapped.set(language, g.scopeName);
      if (Array.isArray(g.injectTo)) {
        for (const target of g.injectTo) {
          if (typeof target !== "string") continue;
          const list = injections.get(target) ?? [];
          if (!list.includes(g.scopeName)) list.push(g.scopeName);
          injections.set(target, list);
        }
      }
    }
  }
  const byLanguage = new Map(mapped);
  for (const [language, scope] of exact) byLanguage.set(language, scope);
  const signature = JSON.stringify({
    grammars: [...byScope.values()].map((e) => [e.extensionId, e.scopeName, e.path, e.tokenTypes]),
    languages: [...byLanguage.entries()].sort(),
    injections: [...injections.entries()].sort(),
  });
  return { byScope, byLanguage, injections, signature };
}
