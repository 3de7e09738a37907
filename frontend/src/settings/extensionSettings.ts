import { createStore } from "../store/store";

// The settings installed extensions declare, grouped per extension, as the settings page lists them.

export type SettingSchema = Record<string, unknown>;

export interface ExtensionSetting {
  key: string;
  title: string;
  description: string;
  schema: SettingSchema;
}

export interface ExtensionSettingsGroup {
  extId: string;
  name: string;
  title: string;
  settings: ExtensionSetting[];
}

export interface DeclaringExtension {
  id: string;
  displayName: string;
  manifest: unknown;
}

/** The groups of the enabled installed extensions; null until their list is known. */
export const extensionSettingsStore = createStore<{ groups: ExtensionSettingsGroup[] | null }>({ groups: null });

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const NO_ORDER = 1_000_000_000;

function configurationBlocks(manifest: unknown): Record<string, unknown>[] {
  const contributes = isObject(manifest) ? manifest.contributes : undefined;
  const declared = isObject(contributes) ? contributes.configuration : undefined;
  return (Array.isArray(declared) ? declared : [declared]).filter(isObject);
}

/** Every key the manifests declare, deprecated ones too. */
export function declaredSettingKeys(manifests: readonly unknown[]): Set<string> {
  const keys = new Set<string>();
  for (const block of manifests.flatMap(configurationBlocks)) if (isObject(block.properties)) for (const key of Object.keys(block.properties)) keys.add(key);
  return keys;
}

/** "typeCheckingMode" reads "Type Checking Mode". */
const words = (part: string) => part.replace(/([a-z0-9])([A-Z])/g, "$1 $2").replace(/^./, (c) => c.toUpperCase());

/** python.analysis.typeCheckingMode reads "Analysis: Type Checking Mode", editor.fontSize "Font Size". */
export function settingTitle(key: string): string {
  const parts = key.split(".");
  if (parts.length === 1) return parts[0];
  const middle = parts.slice(1, -1).map(words).join(" › ");
  const last = words(parts[parts.length - 1]);
  return middle ? `${middle}: ${last}` : last;
}

/** Markdown reduced to its text: `#name#` spans give the name, links their text, emphasis marks go. */
export function plainDescription(markdown: string): string {
  return markdown
    .replace(/`#([^`#]+)#`/g, "$1")
    .replace(/`([^`]*)`/g, "$1")
    .replace(/!?\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/(\*\*|__)(.+?)\1/g, "$2")
    .replace(/(\*|_)(.+?)\1/g, "$2");
}

function describe(schema: SettingSchema): string {
  if (typeof schema.markdownDescription === "string") return plainDescription(schema.markdownDescription);
  return typeof schema.description === "string" ? schema.description : "";
}

const orderOf = (schema: SettingSchema) => (typeof schema.order === "number" ? schema.order : NO_ORDER);

export function extensionSettingsGroups(extensions: readonly DeclaringExtension[]): ExtensionSettingsGroup[] {
  const groups: ExtensionSettingsGroup[] = [];
  for (const extension of extensions) {
    const blocks = configurationBlocks(extension.manifest);
    const entries: [ExtensionSetting, number][] = [];
    for (const block of blocks) {
      for (const [key, schema] of Object.entries(isObject(block.properties) ? block.properties : {})) {
        if (!isObject(schema) || "deprecationMessage" in schema || "markdownDeprecationMessage" in schema) continue;
        entries.push([{ key, title: settingTitle(key), description: describe(schema), schema }, orderOf(schema)]);
      }
    }
    if (entries.length === 0) continue;
    entries.sort(([a, oa], [b, ob]) => oa - ob || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
    const first = blocks[0]?.title;
    const title = typeof first === "string" && first !== "" ? first : extension.displayName;
    groups.push({ extId: extension.id, name: extension.displayName, title, settings: entries.map(([s]) => s) });
  }
  return groups.sort((a, b) => a.title.localeCompare(b.title));
}

/** "@ext:<id>" keeps that extension's group; the rest of the search must be in the key, title, description or group title. */
export function filterGroups(groups: readonly ExtensionSettingsGroup[], search: string): ExtensionSettingsGroup[] {
  let text = search.trim();
  let only: string | null = null;
  const ext = /^@ext:(\S*)\s*/.exec(text);
  if (ext) {
    only = ext[1].toLowerCase();
    text = text.slice(ext[0].length);
  }
  const q = text.trim().toLowerCase();
  const out: ExtensionSettingsGroup[] = [];
  for (const group of groups) {
    if (only !== null && group.extId.toLowerCase() !== only) continue;
    const settings = group.settings.filter((s) => !q || [s.key, s.title, s.description, group.title].some((t) => t.toLowerCase().includes(q)));
    if (settings.length > 0) out.push({ ...group, settings });
  }
  return out;
}

export type ControlKind = "enum" | "boolean" | "number" | "integer" | "string" | "json";

/** The first type when it is a list, "string" for an enum without one, else the default's type. */
export function controlKind(schema: SettingSchema): ControlKind {
  if (Array.isArray(schema.enum)) return "enum";
  const declared = Array.isArray(schema.type) ? schema.type[0] : schema.type;
  const type = typeof declared === "string" ? declared : defaultType(schema.default);
  return type === "boolean" || type === "number" || type === "integer" || type === "string" ? type : "json";
}

function defaultType(value: unknown): string | undefined {
  if (typeof value === "boolean" || typeof value === "number" || typeof value === "string") return typeof value;
  return undefined;
}
