import { parseJsonc } from "../base/jsonc";
import { editorContributions, type ContributedLanguage, type ContributedSnippet } from "../editor/contributions";
import { api } from "../ipc/api";
import type { InstalledExtension } from "../ipc/types";
import { resolveRelative } from "../theme/extensionTheme";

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
  const snippets = (await Promise.all(extensions.map(snippetsOf))).flat();
  if (mine === round) editorContributions.update({ snippets });
}
