import { createStore } from "../store/store";
import { editorContributions } from "./contributions";

// Which language the code editor gives a file name, for the file icon themes and for documents
// opened before a language arrived. The loaded editor publishes its own list; until it loads (its
// chunk comes with the first editor), the contributed languages stand in for it.

export interface LanguageAssociation {
  id: string;
  extensions?: readonly string[];
  filenames?: readonly string[];
}

/** The editor's languages once it has loaded, without those of disabled extensions. */
export const editorLanguages = createStore<{ list: readonly LanguageAssociation[] | null }>({ list: null });

export function knownLanguages(): readonly LanguageAssociation[] {
  return editorLanguages.get().list ?? editorContributions.get().languages;
}

/**
 * An exact file name first; else the longest registered extension the name ends with (so ".d.ts"
 * beats ".ts"); among equals the first language registered. Compared without regard to case.
 */
export function languageForFileName(languages: readonly LanguageAssociation[], name: string): string | null {
  const lower = name.toLowerCase();
  for (const language of languages) {
    if (language.filenames?.some((f) => f.toLowerCase() === lower)) return language.id;
  }
  let best: { id: string; length: number } | null = null;
  for (const language of languages) {
    for (const extension of language.extensions ?? []) {
      const ext = extension.toLowerCase();
      if (ext.length === 0 || !lower.endsWith(ext)) continue;
      if (!best || ext.length > best.length) best = { id: language.id, length: ext.length };
    }
  }
  return best?.id ?? null;
}
