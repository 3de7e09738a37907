// The editor and extensions name some languages differently: the editor's "shell" is "shellscript"
// to extensions, and the editor has one language for .ts and .tsx where extensions tell
// "typescript" from "typescriptreact". Ids cross here both ways, so stored settings and the
// workbench keep the editor's ids while the host sees only the ids extensions expect.

/** The editor's id to the extensions' id, where they differ for every file of the language. */
const RENAMED: Readonly<Record<string, string>> = { shell: "shellscript", pug: "jade" };

/** Extensions' ids the editor has no language of its own for, to the editor's language that holds those files. */
const FOLDED: Readonly<Record<string, string>> = { typescriptreact: "typescript", javascriptreact: "javascript", jsonc: "json" };

/** Per file name: the editor's language whose files of this ending extensions know by another id. */
const BY_ENDING: readonly { language: string; ending: string; id: string }[] = [
  { language: "typescript", ending: ".tsx", id: "typescriptreact" },
  { language: "javascript", ending: ".jsx", id: "javascriptreact" },
];

const RENAMED_BACK: Readonly<Record<string, string>> = Object.fromEntries(Object.entries(RENAMED).map(([editor, ext]) => [ext, editor]));

/** The id extensions know a document by; `path` tells .tsx from .ts. */
export function extensionLanguageId(editorId: string, path?: string): string {
  const lower = path?.toLowerCase();
  const ending = lower === undefined ? undefined : BY_ENDING.find((e) => e.language === editorId && lower.endsWith(e.ending));
  return ending?.id ?? RENAMED[editorId] ?? editorId;
}

/** The editor's languages as extensions list them, once each. */
export function extensionLanguageIds(editorIds: readonly string[]): string[] {
  const out = new Set<string>();
  for (const id of editorIds) {
    out.add(extensionLanguageId(id));
    for (const e of BY_ENDING) if (e.language === id) out.add(e.id);
  }
  return [...out];
}

/** The editor's id for an extension's; one the editor knows as it is (an extension's own language) stays. */
export function editorLanguageId(extensionId: string, known: (id: string) => boolean = () => false): string {
  if (known(extensionId)) return extensionId;
  return RENAMED_BACK[extensionId] ?? FOLDED[extensionId] ?? extensionId;
}

/**
 * What a selector's language matches in the editor: the editor's language for it, with the file
 * ending that id stands for inside that language, and the id itself in case an extension
 * contributed that language to the editor.
 */
export function editorLanguagesFor(extensionId: string): { language: string; ending?: string }[] {
  const language = editorLanguageId(extensionId);
  if (language === extensionId) return [{ language }];
  const ending = BY_ENDING.find((e) => e.id === extensionId)?.ending;
  return [ending ? { language, ending } : { language }, { language: extensionId }];
}
