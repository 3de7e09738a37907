import toml from "./grammars/toml.tmLanguage.json";
import type { GrammarExtension } from "./grammarSet";

// Grammars that ship with the front end, for languages the editor has no tokenizer of its own for.
// They join the grammar set like an extension's, but are read from the bundle.

export const BUILTIN_GRAMMAR_EXTENSION_ID = "zuvo.builtin-grammars";
const LOCATION = "builtin:";

export const BUILTIN_LANGUAGES = [{ id: "toml", extensions: [".toml"], aliases: ["TOML", "toml"] }];

const FILES: Record<string, unknown> = { [`${LOCATION}/toml.tmLanguage.json`]: toml };

export const builtinGrammarExtension: GrammarExtension = {
  id: BUILTIN_GRAMMAR_EXTENSION_ID,
  name: "ZUVOFORGE",
  location: LOCATION,
  grammars: [{ language: "toml", scopeName: "source.toml", path: "./toml.tmLanguage.json" }],
};

export function builtinGrammarFile(path: string): unknown {
  return FILES[path];
}
