import { safeFontFamily } from "../base/cssValues";
import { DEFAULT_SETTINGS, DEFAULT_STRING_MAX, PROGRAM_SETTINGS, settingDef, type Settings, type SettingValue } from "./defs";

/** The value when `key` is a setting and the value fits its type and limits; otherwise undefined. */
export function validateSetting(key: string, value: unknown): SettingValue | undefined {
  const def = settingDef(key);
  if (!def) return undefined;
  const rule = def.rule;
  switch (rule.type) {
    case "boolean":
      return typeof value === "boolean" ? value : undefined;
    case "number":
      return typeof value === "number" && Number.isFinite(value) && value >= rule.min && value <= rule.max ? value : undefined;
    case "string":
      if (typeof value !== "string" || value.length > (rule.maxLength ?? DEFAULT_STRING_MAX)) return undefined;
      return rule.fontList && value !== "" && safeFontFamily(value) === null ? undefined : value;
    case "enum":
      return typeof value === "string" && rule.values.includes(value) ? value : undefined;
  }
}

export const KEYBINDINGS_KEY = "keybindings";

/** One language's overrides: workbench settings checked as at the top, other keys (an extension's) as written. */
export type LanguageBlock = Record<string, unknown>;
/** Language id to its block, from the members named "[<language>]". */
export type LanguageBlocks = Record<string, LanguageBlock>;

/** The language a member name such as "[python]" scopes, else null. */
export function blockLanguage(key: string): string | null {
  const m = /^\[([^\[\]]+)\]$/.exec(key);
  return m ? m[1] : null;
}

export const blockKey = (language: string) => `[${language}]`;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/**
 * Splits an object of settings into the valid workbench ones, the language blocks, the workbench keys
 * with a value their rule refuses (inside a block named "[lang].key") and the keys the workbench does
 * not know, which may be an extension's ("keybindings" is none of them).
 */
export function sanitizeSettings(raw: unknown): { valid: Settings; languages: LanguageBlocks; invalid: string[]; unknown: string[] } {
  const valid: Settings = {};
  const languages: LanguageBlocks = {};
  const invalid: string[] = [];
  const unknown: string[] = [];
  if (!isObject(raw)) return { valid, languages, invalid, unknown };
  for (const [key, value] of Object.entries(raw)) {
    if (key === KEYBINDINGS_KEY) continue;
    const language = blockLanguage(key);
    if (language !== null && isObject(value)) {
      const block: LanguageBlock = {};
      for (const [inner, v] of Object.entries(value)) {
        if (settingDef(inner) === undefined || validateSetting(inner, v) !== undefined) block[inner] = v;
        else invalid.push(`${key}.${inner}`);
      }
      languages[language] = block;
      continue;
    }
    const checked = validateSetting(key, value);
    if (checked !== undefined) valid[key] = checked;
    // A block name is never an extension's key: "[go]": 4 or "[a][b]" is only wrong.
    else if (settingDef(key) === undefined && !key.startsWith("[")) unknown.push(key);
    else invalid.push(key);
  }
  return { valid, languages, invalid, unknown };
}

/** The workbench settings of a block, the ones the workbench itself applies. */
export function workbenchPart(block: LanguageBlock | undefined): Settings {
  const out: Settings = {};
  for (const [key, value] of Object.entries(block ?? {})) {
    const checked = validateSetting(key, value);
    if (checked !== undefined) out[key] = checked;
  }
  return out;
}

export function mergeSettings(...layers: Settings[]): Settings {
  return Object.assign({}, DEFAULT_SETTINGS, ...layers);
}

/** A folder that is not trusted cannot name programs to start. */
export function restrictWorkspaceSettings(folder: Settings, trusted: boolean): { allowed: Settings; ignored: string[] } {
  if (trusted) return { allowed: { ...folder }, ignored: [] };
  const allowed: Settings = {};
  const ignored: string[] = [];
  for (const [key, value] of Object.entries(folder)) {
    if (PROGRAM_SETTINGS.includes(key)) ignored.push(key);
    else allowed[key] = value;
  }
  return { allowed, ignored };
}

/** The key-binding overrides: command id to chord, every non-text value dropped. */
export function keybindingsFrom(raw: unknown): Record<string, string> {
  const out: Record<string, string> = {};
  if (typeof raw !== "object" || raw === null || Array.isArray(raw)) return out;
  for (const [id, chord] of Object.entries(raw)) if (typeof chord === "string") out[id] = chord;
  return out;
}
