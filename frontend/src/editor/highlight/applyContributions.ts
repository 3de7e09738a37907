import type * as Monaco from "monaco-editor";
import { editorContributions, type ContributedSnippet } from "../contributions";
import { setGrammars } from "./textmate";

// Applies the extensions' languages, grammars and snippets to the loaded editor: languages it does
// not know yet are registered (once; they stay until the front end restarts), the grammar set is
// rebuilt, and one completion provider per language offers that language's snippets.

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

export function applyContributions(monaco: typeof Monaco): void {
  let providers: Monaco.IDisposable[] = [];
  let lastLanguages: unknown = null;
  const apply = () => {
    const { languages, grammars, snippets } = editorContributions.get();
    if (languages !== lastLanguages) {
      lastLanguages = languages;
      const known = new Set(monaco.languages.getLanguages().map((l) => l.id));
      for (const language of languages) {
        if (known.has(language.id)) continue;
        monaco.languages.register(language);
        known.add(language.id);
      }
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
  editorContributions.subscribe(apply);
}
