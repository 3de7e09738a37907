import type * as Monaco from "monaco-editor";
import { editorContributions, type ContributedLanguage, type ContributedSnippet } from "../contributions";
import { editorLanguages, languageForFileName } from "../languageOfFile";
import { setGrammars } from "./textmate";
import { baseName } from "../../base/pathKeys";

// Applies the extensions' languages, grammars and snippets to the loaded editor: languages it does
// not know yet are registered (once; the editor cannot unregister them) with their editing rules,
// the grammar set is rebuilt, and one completion provider per language offers that language's
// snippets. Open files follow: a plain-text file gets a language that now claims its name, and a
// file of a language whose extension went away is plain text again.

const PLAIN_TEXT = "plaintext";

export function snippetSuggestions(
  monaco: typeof Monaco,
  snippets: readonly ContributedSnippet[],
  range: Monaco.IRange,
): Monaco.languages.CompletionItem[] {
  return snippets.map((s) => ({
    label: { label: s.prefix, description: s.source },
    kind: monaco.languages.CompletionItemKind.Snippet,
    detail: s.description || s.name,
    documentation: { value: "```\n" + s.body + "\n```" },
    insertText: s.body,
    insertTextRules: monaco.languages.CompletionItemInsertTextRule.InsertAsSnippet,
    range,
  }));
}

/** Applies the contributions now and on every change; answers the stop. */
export function applyContributions(monaco: typeof Monaco): () => void {
  let providers: Monaco.IDisposable[] = [];
  let lastLanguages: unknown = null;
  // Languages registered here, and those of them no enabled extension contributes any more.
  const ours = new Set<string>();
  const configured = new Set<string>();
  let withdrawn = new Set<string>();

  const liveLanguages = () => monaco.languages.getLanguages().filter((l) => !withdrawn.has(l.id));
  const fileLanguage = (model: Monaco.editor.ITextModel) => (model.uri.scheme === "file" ? languageForFileName(liveLanguages(), baseName(model.uri.path)) : null);

  /** A model of a withdrawn language becomes plain text; a plain-text file takes the language its name maps to. */
  const reassign = (model: Monaco.editor.ITextModel) => {
    const current = model.getLanguageId();
    if (withdrawn.has(current)) monaco.editor.setModelLanguage(model, fileLanguage(model) ?? PLAIN_TEXT);
    else if (current === PLAIN_TEXT) {
      const language = fileLanguage(model);
      if (language && language !== PLAIN_TEXT) monaco.editor.setModelLanguage(model, language);
    }
  };

  const registerLanguages = (languages: readonly ContributedLanguage[]) => {
    const known = new Set(monaco.languages.getLanguages().map((l) => l.id));
    for (const { configuration, ...language } of languages) {
      if (!known.has(language.id)) {
        monaco.languages.register(language);
        known.add(language.id);
        ours.add(language.id);
      }
      // A language the editor knew before keeps its own rules; ours take the first configuration read.
      if (configuration && ours.has(language.id) && !configured.has(language.id)) {
        configured.add(language.id);
        monaco.languages.setLanguageConfiguration(language.id, configuration);
      }
    }
    const contributed = new Set(languages.map((l) => l.id));
    withdrawn = new Set([...ours].filter((id) => !contributed.has(id)));
    editorLanguages.set({ list: liveLanguages() });
    for (const model of monaco.editor.getModels()) reassign(model);
  };

  const created = monaco.editor.onDidCreateModel((model) => {
    if (withdrawn.has(model.getLanguageId())) reassign(model);
  });

  const apply = () => {
    const { languages, grammars, snippets } = editorContributions.get();
    if (languages !== lastLanguages) {
      lastLanguages = languages;
      registerLanguages(languages);
    }
    setGrammars(grammars);
    for (const provider of providers) provider.dispose();
    const byLanguage = new Map<string, ContributedSnippet[]>();
    for (const snippet of snippets) byLanguage.set(snippet.language, [...(byLanguage.get(snippet.language) ?? []), snippet]);
    providers = [...byLanguage].map(([language, list]) =>
      monaco.languages.registerCompletionItemProvider(language, {
        provideCompletionItems: (model, position) => {
          const word = model.getWordUntilPosition(position);
          const range = { startLineNumber: position.lineNumber, endLineNumber: position.lineNumber, startColumn: word.startColumn, endColumn: word.endColumn };
          return { suggestions: snippetSuggestions(monaco, list, range) };
        },
      }),
    );
  };
  apply();
  const stop = editorContributions.subscribe(apply);
  return () => {
    stop();
    created.dispose();
    for (const provider of providers) provider.dispose();
  };
}
