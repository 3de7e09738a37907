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

/** Splits an object of settings into the valid ones and the keys of the rest ("keybindings" is neither). */
export function sanitizeSettings(raw: unknown): { valid: Settings; invalid: string[] } {
  const valid: Settings = {};
  const invalid: string[] = [];
  if (typeof raw !== "object" || raw === null || Array.isArray(raw)) return { valid, invalid };
  for (const [key, value] of Object.entries(raw)) {
    if (key === KEYBINDINGS_KEY) continue;
    const checked = validateSetting(key, value);
    if (checked === undefined) invalid.push(key);
    else valid[key] = checked;
  }
  return { valid, invalid };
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
