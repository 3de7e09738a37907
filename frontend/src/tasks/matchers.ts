import { BUILTIN_MATCHERS, BUILTIN_PATTERNS, type BackgroundDef, type MatcherDef, type PatternDef } from "./builtinMatchers";
import { isRecord } from "../services/tasks/task";
import { requiredChars } from "./requiredChars";

// A matcher named in a task (or written inline) made ready to scan output: its `base` chain laid
// out, its patterns compiled. Contributed matchers and patterns are looked up before the built-in ones.

export type ProblemSeverity = "error" | "warning" | "info" | "hint";
export type LocationKind = "absolute" | "relative" | "autoDetect" | "search";

export interface CompiledPattern extends Omit<PatternDef, "regexp" | "kind" | "loop"> {
  regexp: RegExp;
  kind: "location" | "file";
  loop: boolean;
  /** The fields above that are set, as [index in FIELDS, group index], in one list to walk per match. */
  captures: [number, number][];
  /** Characters every match holds: a line without one of them is not run through the expression. */
  needs: string;
}

export interface ResolvedMatcher {
  owner: string;
  source?: string;
  severity: ProblemSeverity;
  /** `base` still holds its variables; the runner resolves them when the task starts. */
  fileLocation: { kind: LocationKind; base: string };
  patterns: CompiledPattern[];
  background: { activeBegin: boolean; begins: RegExp | null; ends: RegExp | null } | null;
}

export interface MatcherCatalog {
  matchers: ReadonlyMap<string, MatcherDef>;
  patterns: ReadonlyMap<string, PatternDef | PatternDef[]>;
}

export const EMPTY_CATALOG: MatcherCatalog = { matchers: new Map(), patterns: new Map() };

/** How many `base` links a matcher may follow. */
export const MAX_BASE_LEVELS = 5;

export const FIELDS = ["file", "location", "line", "column", "endLine", "endColumn", "severity", "code", "message"] as const;
export type PatternField = (typeof FIELDS)[number];

export function severityOf(word: string | undefined): ProblemSeverity | null {
  if (!word) return null;
  const w = word.toLowerCase();
  if (w.includes("error") || w === "e") return "error";
  if (w.includes("warn") || w === "w") return "warning";
  if (w.includes("info") || w === "i") return "info";
  if (w.includes("hint")) return "hint";
  return null;
}

const bare = (name: string): string => (name.startsWith("$") ? name.slice(1) : name);

/** How a matcher is named in warnings: its name, or an inline one by the start of its JSON. */
export function matcherName(ref: unknown): string {
  return typeof ref === "string" ? ref : JSON.stringify(ref).slice(0, 60);
}

class MatcherFault extends Error {}

function compile(def: PatternDef, single: boolean): CompiledPattern {
  let regexp: RegExp;
  try {
    regexp = new RegExp(def.regexp);
  } catch {
    throw new MatcherFault("has a pattern that is not a valid regular expression");
  }
  const p: CompiledPattern = { regexp, kind: def.kind === "file" ? "file" : "location", loop: def.loop === true, captures: [], needs: requiredChars(def.regexp) };
  for (const f of FIELDS) if (typeof def[f] === "number") p[f] = def[f];
  if (single && p.kind === "location" && FIELDS.every((f) => p[f] === undefined)) {
    Object.assign(p, { file: 1, line: 2, column: 3, message: 4 });
  }
  p.captures = FIELDS.flatMap((f, i) => (p[f] !== undefined ? [[i, p[f]!] as [number, number]] : []));
  return p;
}

function patternsOf(ref: MatcherDef["pattern"], catalog: MatcherCatalog): CompiledPattern[] {
  if (ref === undefined) throw new MatcherFault("has no pattern");
  let defs: PatternDef | PatternDef[] | undefined;
  if (typeof ref === "string") {
    const name = bare(ref);
    defs = catalog.patterns.get(name) ?? BUILTIN_PATTERNS[name];
    if (!defs) throw new MatcherFault(`uses the pattern ${ref}, which is not known`);
  } else defs = ref;
  const list = Array.isArray(defs) ? defs : [defs];
  if (list.length === 0 || !list.every((d) => isRecord(d) && typeof d.regexp === "string")) throw new MatcherFault("has a pattern without a regular expression");
  return list.map((d) => compile(d, list.length === 1));
}

function regexpOf(p: BackgroundDef["beginsPattern"]): RegExp | null {
  const source = typeof p === "string" ? p : isRecord(p) && typeof p.regexp === "string" ? p.regexp : null;
  if (source === null) return null;
  try {
    return new RegExp(source);
  } catch {
    throw new MatcherFault("has a background pattern that is not a valid regular expression");
  }
}

function lookup(name: string, catalog: MatcherCatalog): MatcherDef {
  const found = catalog.matchers.get(bare(name)) ?? BUILTIN_MATCHERS[bare(name)];
  if (!found) throw new MatcherFault("is not known");
  return found;
}

/** The definition with its base chain laid under it; the definition's own fields win. */
function flatten(def: MatcherDef, catalog: MatcherCatalog, level: number): MatcherDef {
  if (def.base === undefined) return def;
  if (level >= MAX_BASE_LEVELS) throw new MatcherFault(`is based on more than ${MAX_BASE_LEVELS} levels of other matchers`);
  const { base, ...own } = def;
  const under = flatten(lookup(base, catalog), catalog, level + 1);
  const defined = Object.fromEntries(Object.entries(own).filter(([, v]) => v !== undefined));
  return { ...under, ...defined };
}

function fileLocationOf(v: MatcherDef["fileLocation"]): ResolvedMatcher["fileLocation"] {
  const [kind, base] = Array.isArray(v) ? v : [v, undefined];
  const known = kind === "absolute" || kind === "relative" || kind === "autoDetect" || kind === "search" ? kind : "relative";
  return { kind: known, base: typeof base === "string" ? base : "${workspaceFolder}" };
}

/** The matcher a task names or defines, or the reason it cannot scan anything. */
export function resolveMatcher(ref: unknown, catalog: MatcherCatalog = EMPTY_CATALOG): { matcher: ResolvedMatcher } | { fault: string } {
  try {
    let def: MatcherDef;
    if (typeof ref === "string") def = lookup(ref, catalog);
    else if (isRecord(ref)) def = ref as MatcherDef;
    else throw new MatcherFault("is not known");
    const flat = flatten(def, catalog, 0);
    const bg = flat.background ?? flat.watching;
    return {
      matcher: {
        owner: flat.owner ?? "external",
        ...(flat.source !== undefined ? { source: flat.source } : {}),
        severity: severityOf(flat.severity) ?? "error",
        fileLocation: fileLocationOf(flat.fileLocation),
        patterns: patternsOf(flat.pattern, catalog),
        background: bg ? { activeBegin: bg.activeBegin === true, begins: regexpOf(bg.beginsPattern), ends: regexpOf(bg.endsPattern) } : null,
      },
    };
  } catch (error) {
    if (error instanceof MatcherFault) return { fault: `the problem matcher ${matcherName(ref)} ${error.message}` };
    throw error;
  }
}

/** The warning a run shows for a matcher it cannot use. */
export function matcherWarning(label: string, fault: string): string {
  return `Task "${label}": ${fault}; its output is not scanned for it.`;
}
