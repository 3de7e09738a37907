// Settings as extensions read them: the workspace value, else the user value, else the default an
// extension contributed. Keys are dotted ("editor.tabSize"); a value may also be given nested.
import { Emitter } from "./event";
import type { WireConfiguration } from "./protocol";

type Flat = Map<string, unknown>;

function flatten(source: Record<string, unknown> | undefined, into: Flat = new Map(), prefix = ""): Flat {
  for (const [key, value] of Object.entries(source ?? {})) {
    const full = prefix ? `${prefix}.${key}` : key;
    if (value && typeof value === "object" && !Array.isArray(value) && !key.startsWith("[")) flatten(value as Record<string, unknown>, into, full);
    else into.set(full, value);
  }
  return into;
}

function collect(flat: Flat, key: string): unknown {
  if (flat.has(key)) return flat.get(key);
  const prefix = key ? key + "." : "";
  let found: Record<string, unknown> | undefined;
  for (const [name, value] of flat) {
    if (!name.startsWith(prefix)) continue;
    found ??= {};
    let node = found;
    const parts = name.slice(prefix.length).split(".");
    for (const part of parts.slice(0, -1)) {
      if (!node[part] || typeof node[part] !== "object") node[part] = {};
      node = node[part] as Record<string, unknown>;
    }
    node[parts[parts.length - 1]] = value;
  }
  return found;
}

function merged(...values: unknown[]): unknown {
  const defined = values.filter((v) => v !== undefined);
  if (defined.length === 0) return undefined;
  const isObject = (v: unknown) => v && typeof v === "object" && !Array.isArray(v);
  if (!defined.every(isObject)) return defined[0];
  return Object.assign({}, ...defined.reverse());
}

export interface ChangeEvent {
  affectsConfiguration(section: string, scope?: unknown): boolean;
}

export type UpdateSetting = (key: string, value: unknown, target: number, language: string | null) => Promise<unknown>;

export class Configuration {
  private user: Flat = new Map();
  private workspace: Flat = new Map();
  private readonly defaults: Flat = new Map();
  private readonly changed = new Emitter<ChangeEvent>();
  readonly onDidChange = this.changed.event;
  /** Whether a folder is open: where an update without a target goes. */
  workspaceOpen = false;

  constructor(private readonly update: UpdateSetting) {}

  /** Takes the defaults every `contributes.configuration` property of a manifest declares. */
  addDefaults(manifest: Record<string, any>): void {
    const blocks = manifest.contributes?.configuration;
    for (const block of Array.isArray(blocks) ? blocks : blocks ? [blocks] : []) {
      for (const [key, property] of Object.entries<any>(block?.properties ?? {})) {
        if (property && "default" in property && !this.defaults.has(key)) this.defaults.set(key, property.default);
      }
    }
  }

  replace(config: WireConfiguration): void {
    const before = new Map([...this.keys()].map((key) => [key, JSON.stringify(this.value(key))]));
    this.user = flatten(config.user);
    this.workspace = flatten(config.workspace);
    const changedKeys = [...new Set([...before.keys(), ...this.keys()])].filter(
      (key) => before.get(key) !== JSON.stringify(this.value(key)),
    );
    if (changedKeys.length === 0) return;
    this.changed.fire({
      affectsConfiguration: (section) => changedKeys.some((key) => key === section || key.startsWith(section + ".") || section.startsWith(key + ".")),
    });
  }

  private keys(): Set<string> {
    return new Set([...this.user.keys(), ...this.workspace.keys(), ...this.defaults.keys()]);
  }

  private value(key: string): unknown {
    return merged(collect(this.workspace, key), collect(this.user, key), collect(this.defaults, key));
  }

  section(section?: string, languageId?: string): Record<string, any> {
    const full = (key: string) => (section ? `${section}.${key}` : key);
    const self = this;
    const languageValue = (key: string) => {
      if (!languageId) return undefined;
      const scoped = `[${languageId}]`;
      const pick = (flat: Flat) => {
        const block = flat.get(scoped) as Record<string, unknown> | undefined;
        return block && typeof block === "object" ? block[full(key)] : undefined;
      };
      return pick(this.workspace) ?? pick(this.user);
    };
    const root = (section ? this.value(section) : undefined) as Record<string, unknown> | undefined;
    const api: Record<string, any> = {
      get(key: string, defaultValue?: unknown) {
        const value = languageValue(key) ?? self.value(full(key));
        return value === undefined ? defaultValue : value;
      },
      has(key: string) {
        return self.value(full(key)) !== undefined;
      },
      inspect(key: string) {
        const k = full(key);
        return {
          key: k,
          defaultValue: collect(self.defaults, k),
          globalValue: collect(self.user, k),
          workspaceValue: collect(self.workspace, k),
          workspaceFolderValue: undefined,
        };
      },
      update(key: string, value: unknown, target?: boolean | number | null, overrideInLanguage?: boolean) {
        const where = target === true || target === 1 ? 1 : target === false || target === 2 || target === 3 ? 2 : self.workspaceOpen ? 2 : 1;
        return self.update(full(key), value ?? null, where, overrideInLanguage && languageId ? languageId : null).then(() => undefined);
      },
    };
    // Top-level keys of the section are readable as properties, as extensions expect.
    if (root && typeof root === "object") {
      for (const [key, value] of Object.entries(root)) if (!(key in api)) api[key] = value;
    }
    return Object.freeze(api);
  }
}
