import type * as Monaco from "monaco-editor";
import { createStore } from "../store/store";
import type { GrammarExtension } from "./highlight/grammarSet";

// What installed extensions give the code editor as data: languages, grammars and snippets. The
// extensions fill it in at any time; the editor applies it once its chunk has loaded, and again on
// every change.

export type LanguageConfiguration = Monaco.languages.LanguageConfiguration;

export interface ContributedLanguage {
  id: string;
  aliases?: string[];
  extensions?: string[];
  filenames?: string[];
  filenamePatterns?: string[];
  firstLine?: string;
  mimetypes?: string[];
  /** Its editing rules, once its configuration file has been read. */
  configuration?: LanguageConfiguration;
}

export interface ContributedSnippet {
  language: string;
  prefix: string;
  /** The body's lines joined with line breaks. */
  body: string;
  name: string;
  description: string;
  /** The display name of the extension that contributes it. */
  source: string;
  extensionId: string;
}

export interface EditorContributions {
  languages: ContributedLanguage[];
  grammars: GrammarExtension[];
  snippets: ContributedSnippet[];
}

export const editorContributions = createStore<EditorContributions>({ languages: [], grammars: [], snippets: [] });
