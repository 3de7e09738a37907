import { SETTING_DEFS, type SettingDef } from "../settings/defs";

// Which workbench settings the settings page shows, and the texts of their values.

export const COMMONLY_USED = "Commonly Used";

export const COMMONLY_USED_KEYS = [
  "workbench.theme", "window.zoomLevel", "editor.fontSize", "files.autoSave", "editor.wordWrap", "terminal.fontSize",
  "agents.claudeView", "agents.codexView", "window.closeWhileRunning", "voice.dictation.hotkey", "voice.dictation.language", "update.mode",
];

export function sections(defs: readonly SettingDef[] = SETTING_DEFS): string[] {
  return [...new Set(defs.map((d) => d.section))];
}

/** "keepRunning" reads "Keep running". */
export function humanize(value: string): string {
  const spaced = value.replace(/([a-z])([A-Z])/g, "$1 $2").toLowerCase();
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

export function enumLabel(def: SettingDef, value: string): string {
  if (def.rule.type === "enum" && def.rule.labels) {
    const at = def.rule.values.indexOf(value);
    if (at >= 0 && def.rule.labels[at]) return def.rule.labels[at];
  }
  if (def.key === "voice.dictation.language") {
    if (value === "auto") return "Detect automatically";
    try {
      return new Intl.DisplayNames(["en"], { type: "language" }).of(value) ?? value;
    } catch {
      return value;
    }
  }
  return humanize(value);
}

export function matchesSearch(def: SettingDef, search: string): boolean {
  const q = search.trim().toLowerCase();
  if (q.length === 0) return true;
  const texts = [def.key, def.label, def.section, def.description, def.summary ?? ""];
  if (def.rule.type === "enum") texts.push(...def.rule.values.map((v) => enumLabel(def, v)));
  return texts.some((t) => t.toLowerCase().includes(q));
}

/** The definitions shown for a search or, without one, for the selected section. */
export function shownSettings(search: string, section: string, defs: readonly SettingDef[] = SETTING_DEFS): SettingDef[] {
  if (search.startsWith("@ext:")) return [];
  if (search.trim().length > 0) return defs.filter((d) => matchesSearch(d, search));
  if (section === COMMONLY_USED) return COMMONLY_USED_KEYS.map((k) => defs.find((d) => d.key === k)).filter((d): d is SettingDef => !!d);
  return defs.filter((d) => d.section === section);
}

export function foundText(count: number): string {
  if (count === 0) return "No settings found";
  return `${count} ${count === 1 ? "setting" : "settings"} found`;
}
