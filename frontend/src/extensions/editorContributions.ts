import { parseJsonc } from "../base/jsonc";
import { editorContributions, type ContributedLanguage, type ContributedSnippet } from "../editor/contributions";
import { api } from "../ipc/api";
import type { InstalledExtension } from "../ipc/types";
import { resolveRelative } from "../theme/extensionTheme";
import { notify } from "../ui/notify";
import { convertLanguageConfiguration } from "./languageConfiguration";

// The languages, grammars and snippets of the enabled extensions, handed to the code editor.

const LANGUAGE_ALIASES: Record<string, string> = { typescriptreact: "typescript", javascriptreact: "javascript", jsonc: "json" };

export const mapLanguage = (id: string) => LANGUAGE_ALIASES[id] ?? id;

const strings = (value: unknown): string[] | undefined => (Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : undefined);
const lines = (value: unknown): string => (Array.isArray(value) ? value.filter((v) => typeof v === "string").join("\n") : typeof value === "string" ? value : "");

function contributes(extension: InstalledExtension): Record<string, unknown> {
  const c = (extension.manifest as { contributes?: unknown } | null)?.contributes;
  return typeof c === "object" && c !== null ? (c as Record<string, unknown>) : {};
}

export function contributedLanguages(extensions: readonly InstalledExtension[]): ContributedLanguage[] {
  const out: ContributedLanguage[] = [];
  for (const e of extensions) {
    const list = contributes(e).languages;
    if (!Array.isArray(list)) continue;
    for (const l of list as Record<string, unknown>[]) {
      if (typeof l?.id !== "string" || !l.id) continue;
      out.push({
        id: mapLanguage(l.id), aliases: strings(l.aliases), extensions: strings(l.extensions), filenames: strings(l.filenames),
        filenamePatterns: strings(l.filenamePatterns), firstLine: typeof l.firstLine === "string" ? l.firstLine : undefined, mimetypes: strings(l.mimetypes),
      });
    }
  }
  return out;
}

/** The first configuration file named for each contributed language, by its mapped id. */
export function languageConfigurationFiles(extensions: readonly InstalledExtension[]): { id: string; path: string; extension: InstalledExtension }[] {
  const out: { id: string; path: string; extension: InstalledExtension }[] = [];
  const seen = new Set<string>();
  for (const e of extensions) {
    const list = contributes(e).languages;
    if (!Array.isArray(list)) continue;
    for (const l of list as Record<string, unknown>[]) {
      if (typeof l?.id !== "string" || !l.id || typeof l.configuration !== "string" || !l.configuration) continue;
      const id = mapLanguage(l.id);
      if (seen.has(id)) continue;
      seen.add(id);
      out.push({ id, path: resolveRelative("package.json", l.configuration), extension: e });
    }
  }
  return out;
}

// Problems of a configuration file are told once per run, not on every round.
const toldProblems = new Set<string>();

function tellProblems(file: { path: string; extension: InstalledExtension }, problems: string[]): void {
  const key = `${file.extension.id}@${file.extension.version}/${file.path}`;
  if (problems.length === 0 || toldProblems.has(key)) return;
  toldProblems.add(key);
  notify("warning", `${file.extension.displayName || file.extension.id}: ${file.path}: ${problems.join("; ")}.`);
}

/** The languages with their configurations read; an unreadable file leaves its language without one. */
async function withConfigurations(languages: ContributedLanguage[], extensions: readonly InstalledExtension[]): Promise<ContributedLanguage[]> {
  const configured = new Map<string, ContributedLanguage["configuration"]>();
  await Promise.all(
    languageConfigurationFiles(extensions).map(async (file) => {
      let text: string;
      try {
        text = String(await api.extensions.extReadText({ id: file.extension.id, path: file.path }));
      } catch {
        return;
      }
      let json: unknown;
      try {
        json = parseJsonc(text);
      } catch (error) {
        tellProblems(file, [`it is not valid JSON (${error instanceof Error ? error.message : String(error)}); its editing rules are not used`]);
        return;
      }
      const { configuration, problems } = convertLanguageConfiguration(json);
      tellProblems(file, problems);
      configured.set(file.id, configuration);
    }),
  );
  return languages.map((l) => (configured.has(l.id) ? { ...l, configuration: configured.get(l.id) } : l));
}

/** The snippets of one snippets file: entries with a body and a prefix, for `language` or their scope. */
export function snippetsOfFile(json: unknown, language: string | null, extension: { id: string; displayName: string }): ContributedSnippet[] {
  const source = extension.displayName || extension.id;
  const out: ContributedSnippet[] = [];
  if (typeof json !== "object" || json === null) return out;
  for (const [name, raw] of Object.entries(json)) {
    const entry = raw as Record<string, unknown> | null;
    if (!entry || entry.body === undefined || entry.prefix === undefined) continue;
    const languages = language ? [language] : typeof entry.scope === "string" ? entry.scope.split(",").map((s) => s.trim()).filter(Boolean) : [];
    const prefixes = Array.isArray(entry.prefix) ? entry.prefix.filter((p): p is string => typeof p === "string") : typeof entry.prefix === "string" ? [entry.prefix] : [];
    for (const lang of languages) {
      for (const prefix of prefixes) out.push({ language: mapLanguage(lang), prefix, body: lines(entry.body), name, description: lines(entry.description), source, extensionId: extension.id });
    }
  }
  return out;
}

async function snippetsOf(extension: InstalledExtension): Promise<ContributedSnippet[]> {
  const list = contributes(extension).snippets;
  if (!Array.isArray(list)) return [];
  const out: ContributedSnippet[] = [];
  for (const s of list as Record<string, unknown>[]) {
    if (typeof s?.path !== "string" || !s.path) continue;
    try {
      const text = await api.extensions.extReadText({ id: extension.id, path: resolveRelative("package.json", s.path) });
      out.push(...snippetsOfFile(parseJsonc(text), typeof s.language === "string" ? s.language : null, extension));
    } catch {
      // An unreadable snippets file is skipped.
    }
  }
  return out;
}

// A newer round overtakes an older one still reading its files.
let round = 0;

export async function applyEditorContributions(extensions: readonly InstalledExtension[]): Promise<void> {
  const mine = ++round;
  const languages = contributedLanguages(extensions);
  const grammars = extensions.map((e) => ({ id: e.id, name: e.displayName || e.id, location: ".", grammars: contributes(e).grammars, mapLanguage }));
  // Snippets of a disabled extension go at once; the new ones follow when their files are read.
  const enabledIds = new Set(extensions.map((e) => e.id));
  editorContributions.set({ languages, grammars, snippets: editorContributions.get().snippets.filter((s) => enabledIds.has(s.extensionId)) });
  const [snippets, configured] = await Promise.all([Promise.all(extensions.map(snippetsOf)), withConfigurations(languages, extensions)]);
  if (mine === round) editorContributions.update({ snippets: snippets.flat(), languages: configured });
}
