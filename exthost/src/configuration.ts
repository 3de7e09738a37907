// Settings as extensions read them. From lowest to highest: the default an extension contributed,
// the user settings, the workspace settings; then, for a document of a language, that language's
// "[language]" blocks in the same order. Keys are dotted ("editor.tabSize"); a value may also be
// given nested.
import { Emitter } from "./event";
import type { WireConfiguration } from "./protocol";

type Flat = Map<string, unknown>;

/** One level's settings: the plain keys and each language's block. */
interface Level {
  plain: Flat;
  languages: Map<string, Flat>;
}

const emptyLevel = (): Level => ({ plain: new Map(), languages: new Map() });
const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === "object" && !Array.isArray(v);

/** The languages a block name such as "[python]" or "[javascript][typescript]" names, else null. */
export function blockLanguages(key: string): string[] | null {
  if (!/^(\[[^\[\]]+\])+$/.test(key)) return null;
  return [...key.matchAll(/\[([^\[\]]+)\]/g)].map((m) => m[1]);
}

function flatten(source: Record<string, unknown> | undefined, into: Flat = new Map(), prefix = ""): Flat {
  for (const [key, value] of Object.entries(source ?? {})) {
    const full = prefix ? `${prefix}.${key}` : key;
    if (isObject(value) && blockLanguages(key) === null) flatten(value, into, full);
    else into.set(full, value);
  }
  return into;
}

function levelOf(source: Record<string, unknown> | undefined): Level {
  const level = emptyLevel();
  for (const [key, value] of Object.entries(source ?? {})) {
    const languages = blockLanguages(key);
    if (languages === null) {
      flatten({ [key]: value }, level.plain);
      continue;
    }
    if (!isObject(value)) continue;
    for (const language of languages) {
      const block = level.languages.get(language) ?? new Map();
      flatten(value, block);
      level.languages.set(language, block);
    }
  }
  return level;
}

function collect(flat: Flat | undefined, key: string): unknown {
  if (!flat) return undefined;
  if (flat.has(key)) return flat.get(key);
  const prefix = key ? key + "." : "";
  let found: Record<string, unknown> | undefined;
  for (const [name, value] of flat) {
    if (!name.startsWith(prefix)) continue;
    found ??= {};
    let node = found;
    const parts = name.slice(prefix.length).split(".");
    for (const part of parts.slice(0, -1)) {
      if (!isObject(node[part])) node[part] = {};
      node = node[part] as Record<string, unknown>;
    }
    node[parts[parts.length - 1]] = value;
  }
  return found;
}

/** The highest defined value; objects merge, the higher level's members winning. */
function merged(...highestFirst: unknown[]): unknown {
  const defined = highestFirst.filter((v) => v !== undefined);
  if (defined.length === 0) return undefined;
  if (!defined.every(isObject)) return defined[0];
  return Object.assign({}, ...defined.reverse());
}

export interface ChangeEvent {
  affectsConfiguration(section: string, scope?: unknown): boolean;
}

export type UpdateSetting = (key: string, value: unknown, target: number, language: string | null) => Promise<unknown>;

/** A changed key, with the language whose block changed (null: the plain key). */
interface Change {
  key: string;
  language: string | null;
}

const affects = (key: string, section: string) => key === section || key.startsWith(section + ".") || section.startsWith(key + ".");

export class Configuration {
  private user: Level = emptyLevel();
  private workspace: Level = emptyLevel();
  private readonly defaults: Level = emptyLevel();
  private readonly changed = new Emitter<ChangeEvent>();
  readonly onDidChange = this.changed.event;
  /** Whether a folder is open: where an update without a target goes. */
  workspaceOpen = false;

  constructor(private readonly update: UpdateSetting) {}

  /** Takes the defaults a manifest declares: its configuration properties and `configurationDefaults`. */
  addDefaults(manifest: Record<string, any>): void {
    const blocks = manifest.contributes?.configuration;
    for (const block of Array.isArray(blocks) ? blocks : blocks ? [blocks] : []) {
      for (const [key, property] of Object.entries<any>(block?.properties ?? {})) {
        if (property && "default" in property && !this.defaults.plain.has(key)) this.defaults.plain.set(key, property.default);
      }
    }
    const overrides = levelOf(isObject(manifest.contributes?.configurationDefaults) ? manifest.contributes.configurationDefaults : {});
    for (const [key, value] of overrides.plain) if (!this.defaults.plain.has(key)) this.defaults.plain.set(key, value);
    for (const [language, block] of overrides.languages) {
      const into = this.defaults.languages.get(language) ?? new Map();
      for (const [key, value] of block) if (!into.has(key)) into.set(key, value);
      this.defaults.languages.set(language, into);
    }
  }

  replace(config: WireConfiguration): void {
    const snapshot = () => new Map([...this.keys()].map((c) => [JSON.stringify([c.key, c.language]), JSON.stringify(this.value(c.key, c.language ?? undefined))]));
    const before = snapshot();
    this.user = levelOf(config.user);
    this.workspace = levelOf(config.workspace);
    const after = snapshot();
    const changes: Change[] = [...new Set([...before.keys(), ...after.keys()])]
      .filter((id) => before.get(id) !== after.get(id))
      .map((id) => {
        const [key, language] = JSON.parse(id) as [string, string | null];
        return { key, language };
      });
    if (changes.length === 0) return;
    this.changed.fire({
      affectsConfiguration: (section, scope) => {
        const language = languageOfScope(scope);
        return changes.some((c) => affects(c.key, section) && (c.language === null || language === undefined || c.language === language));
      },
    });
  }

  private keys(): Change[] {
    const out: Change[] = [];
    for (const level of [this.user, this.workspace, this.defaults]) {
      for (const key of level.plain.keys()) out.push({ key, language: null });
      for (const [language, block] of level.languages) for (const key of block.keys()) out.push({ key, language });
    }
    return out;
  }

  private levels(): Level[] {
    return [this.workspace, this.user, this.defaults];
  }

  /** The value a document of `language` (or any document, without one) sees: a language's block at
   *  any level is above every plain key, as a language override is meant for that language alone. */
  private value(key: string, language?: string): unknown {
    const levels = this.levels();
    const scoped = language === undefined ? [] : levels.map((level) => collect(level.languages.get(language), key));
    return merged(...scoped, ...levels.map((level) => collect(level.plain, key)));
  }

  /** The languages whose blocks set `key`, at any level. */
  private overriddenIn(key: string): string[] {
    const found = new Set<string>();
    for (const level of this.levels()) {
      for (const [language, block] of level.languages) if (collect(block, key) !== undefined) found.add(language);
    }
    return [...found].sort();
  }

  section(section?: string, scope?: unknown): Record<string, any> {
    const languageId = languageOfScope(scope);
    const full = (key: string) => (section ? `${section}.${key}` : key);
    const self = this;
    const root = section ? this.value(section, languageId) : undefined;
    const api: Record<string, any> = {
      get(key: string, defaultValue?: unknown) {
        const value = self.value(full(key), languageId);
        return value === undefined ? defaultValue : value;
      },
      has(key: string) {
        return self.value(full(key), languageId) !== undefined;
      },
      inspect(key: string) {
        const k = full(key);
        const result: Record<string, unknown> = {
          key: k,
          defaultValue: collect(self.defaults.plain, k),
          globalValue: collect(self.user.plain, k),
          workspaceValue: collect(self.workspace.plain, k),
          workspaceFolderValue: undefined,
        };
        if (languageId !== undefined) {
          result.defaultLanguageValue = collect(self.defaults.languages.get(languageId), k);
          result.globalLanguageValue = collect(self.user.languages.get(languageId), k);
          result.workspaceLanguageValue = collect(self.workspace.languages.get(languageId), k);
          result.workspaceFolderLanguageValue = undefined;
        }
        const languageIds = self.overriddenIn(k);
        if (languageIds.length > 0) result.languageIds = languageIds;
        return result;
      },
      update(key: string, value: unknown, target?: boolean | number | null, overrideInLanguage?: boolean) {
        const where = target === true || target === 1 ? 1 : target === false || target === 2 || target === 3 ? 2 : self.workspaceOpen ? 2 : 1;
        return self.update(full(key), value ?? null, where, overrideInLanguage && languageId ? languageId : null).then(() => undefined);
      },
    };
    // Top-level keys of the section are readable as properties, as extensions expect.
    if (isObject(root)) {
      for (const [key, value] of Object.entries(root)) if (!(key in api)) api[key] = value;
    }
    return Object.freeze(api);
  }
}

/** The language a configuration scope names: a text document, or `{ languageId }`. */
function languageOfScope(scope: unknown): string | undefined {
  if (!isObject(scope)) return undefined;
  const language = scope.languageId;
  return typeof language === "string" && language !== "" ? language : undefined;
}
