import * as onig from "vscode-oniguruma";
import onigWasmUrl from "vscode-oniguruma/release/onig.wasm?url";
import { INITIAL, parseRawGrammar, Registry, type IGrammar, type IOnigLib, type IRawGrammar, type StateStack } from "vscode-textmate";
import type * as Monaco from "monaco-editor";
import { api } from "../../ipc/api";
import { errorMessage } from "../../ipc/errors";
import type { ThemeId, UiTheme } from "../../theme/themes";
import { notify } from "../../ui/notify";
import { builtinGrammarExtension, builtinGrammarFile, BUILTIN_GRAMMAR_EXTENSION_ID } from "./builtinGrammars";
import { baseOf, BUILTIN_EDITOR_THEMES, defaultColours, isHexColour, type EditorThemeData } from "./editorThemes";
import { buildGrammarSet, type GrammarExtension, type GrammarSet } from "./grammarSet";
import { colorMapRules, tokenClass } from "./tokenClass";
import { builtinTokenColors, type TokenColor } from "./tokenPalette";
import { tokenColorsOf, tokenRulesFrom } from "./tokenRules";

// TextMate grammars in the code editor: the grammar registry over the enabled grammars, the
// tokenizers that carry their colours in as token classes, and the current editor theme.

type MonacoApi = typeof Monaco;
type Disposable = { dispose(): void };

const LINE_TIME_LIMIT_MS = 500;

interface LanguageRecord {
  placeholder: Disposable;
  tokenizer: Disposable | null;
  loading: number | null;
}

let monaco: MonacoApi | null = null;
let grammarSet: GrammarSet | null = null;
let registry: Registry | null = null;
let generation = 0;
let watching = false;
const records = new Map<string, LanguageRecord>();
let current: { name: string; data: EditorThemeData; tokenColors: TokenColor[] } | null = null;
let onigLib: Promise<IOnigLib> | null = null;

/** The regular-expression engine, fetched once per run; a failed fetch fails every load after it. */
function regexEngine(): Promise<IOnigLib> {
  onigLib ??= fetch(onigWasmUrl)
    .then(async (res) => {
      if (!res.ok) throw new Error(`the regex engine did not load (HTTP ${res.status})`);
      await onig.loadWASM(await res.arrayBuffer());
      return { createOnigScanner: (p: string[]) => onig.createOnigScanner(p), createOnigString: (s: string) => onig.createOnigString(s) };
    });
  return onigLib;
}

export function attachMonaco(m: MonacoApi): void {
  monaco = m;
}

function makeThemeCurrent(name: string, data: EditorThemeData, tokenColors: TokenColor[]): void {
  current = { name, data, tokenColors };
  if (!monaco) return;
  const rules = [...data.rules];
  if (registry) {
    const [foreground, background] = defaultColours(data);
    const settings = tokenColors
      .filter((tc) => tc.scope && tc.settings)
      .map((tc) => ({
        scope: tc.scope,
        settings: {
          foreground: isHexColour(tc.settings!.foreground) ? tc.settings!.foreground : undefined,
          background: isHexColour(tc.settings!.background) ? tc.settings!.background : undefined,
          fontStyle: tc.settings!.fontStyle,
        },
      }));
    registry.setTheme({ name: "zuvo", settings: [{ settings: { foreground, background } }, ...settings] });
    rules.push(...colorMapRules(registry.getColorMap()));
  }
  monaco.editor.defineTheme(name, { ...data, rules });
  monaco.editor.setTheme(name);
}

export function applyBuiltinEditorTheme(theme: ThemeId): void {
  makeThemeCurrent(theme, BUILTIN_EDITOR_THEMES[theme] ?? BUILTIN_EDITOR_THEMES["zuvo-dark"], builtinTokenColors(theme));
}

/** An extension colour theme: its colours for the editor's parts, its token colours for the code. */
export function applyExtensionEditorTheme(theme: { uiTheme: UiTheme; colors: Record<string, unknown>; tokenColors: readonly { scope?: unknown; settings?: unknown }[] }): void {
  const colors = Object.fromEntries(Object.entries(theme.colors).filter((e): e is [string, string] => isHexColour(e[1])));
  const tokenColors = tokenColorsOf(theme.tokenColors);
  makeThemeCurrent("zuvo-ext", { base: baseOf(theme.uiTheme), inherit: true, rules: tokenRulesFrom(tokenColors), colors }, tokenColors);
}

class TmState implements Monaco.languages.IState {
  constructor(readonly stack: StateStack) {}
  clone(): TmState {
    return this;
  }
  equals(other: Monaco.languages.IState): boolean {
    return other instanceof TmState && (other.stack === this.stack || other.stack.equals(this.stack));
  }
}

/** Tokenizes one line; a line that runs into the time limit keeps the state it started with. */
export function tokenizeLine(grammar: IGrammar, line: string, state: TmState): Monaco.languages.ILineTokens {
  const r = grammar.tokenizeLine2(line, state.stack, LINE_TIME_LIMIT_MS);
  const tokens: Monaco.languages.IToken[] = [];
  for (let i = 0; i < r.tokens.length; i += 2) tokens.push({ startIndex: r.tokens[i], scopes: tokenClass(r.tokens[i + 1]) });
  if (tokens.length === 0) tokens.push({ startIndex: 0, scopes: "" });
  const endState = r.stoppedEarly || r.ruleStack === state.stack || r.ruleStack.equals(state.stack) ? state : new TmState(r.ruleStack);
  return { tokens, endState };
}

const PLACEHOLDER: Monaco.languages.TokensProvider = {
  getInitialState: () => new TmState(INITIAL),
  tokenize: (_line, state) => ({ tokens: [{ startIndex: 0, scopes: "" }], endState: state }),
};

// The editor's own tokenizer definitions, loaded when a language gets its built-in colouring back.
const ownTokenizers = import.meta.glob<{ language?: Monaco.languages.IMonarchLanguage }>([
  "/node_modules/monaco-editor/esm/vs/languages/definitions/*/*.js",
  "!**/register.js",
]);

function giveBackBuiltin(language: string): void {
  const rec = records.get(language);
  rec?.tokenizer?.dispose();
  rec?.placeholder.dispose();
  records.delete(language);
  const load = ownTokenizers[`/node_modules/monaco-editor/esm/vs/languages/definitions/${language}/${language}.js`];
  if (!load || !monaco) return;
  void load().then(
    (mod) => {
      if (mod.language && !records.has(language)) monaco?.languages.setMonarchTokensProvider(language, mod.language);
    },
    () => undefined,
  );
}

async function readGrammar(scope: string): Promise<IRawGrammar | null> {
  const entry = grammarSet?.byScope.get(scope);
  if (!entry) return null;
  if (entry.extensionId === BUILTIN_GRAMMAR_EXTENSION_ID) {
    const raw = builtinGrammarFile(entry.path);
    return raw ? parseRawGrammar(JSON.stringify(raw), `${entry.path.replace(/\.json$/, "")}.json`) : null;
  }
  const text = await api.extensions.extReadText({ id: entry.extensionId, path: entry.path });
  return parseRawGrammar(String(text), entry.path);
}

function askForGrammar(language: string): void {
  const rec = records.get(language);
  if (!rec || rec.tokenizer || rec.loading === generation || !registry || !grammarSet || !monaco) return;
  const scope = grammarSet.byLanguage.get(language)!;
  const entry = grammarSet.byScope.get(scope);
  const gen = generation;
  rec.loading = gen;
  registry.loadGrammarWithConfiguration(scope, 1, { tokenTypes: entry?.tokenTypes ?? {} }).then(
    (grammar) => {
      if (gen !== generation) return;
      if (!grammar) throw new Error(`no grammar has the scope ${scope}`);
      try {
        const provider: Monaco.languages.TokensProvider = {
          getInitialState: () => new TmState(INITIAL),
          tokenize: (line, state) => tokenizeLine(grammar, line, state as TmState),
        };
        rec.tokenizer = monaco!.languages.setTokensProvider(language, provider);
        rec.loading = null;
      } catch (error) {
        notify("error", `Syntax highlighting for ${language}: ${errorMessage(error)}`);
        giveBackBuiltin(language);
      }
    },
  ).catch((error: unknown) => {
    if (gen !== generation) return;
    notify("error", `Syntax highlighting for ${language} (${entry?.extensionName ?? "an extension"}): ${errorMessage(error)}`);
    giveBackBuiltin(language);
  });
}

/** Rebuilds the grammar set from the enabled extensions (the built-in grammars always join). */
export function setGrammars(extensions: readonly GrammarExtension[]): void {
  if (!monaco) return;
  const next = buildGrammarSet([builtinGrammarExtension, ...extensions]);
  if (grammarSet && next.signature === grammarSet.signature) return;
  grammarSet = next;
  const m = monaco;
  if (!watching) {
    watching = true;
    m.editor.onDidCreateModel((model) => {
      askForGrammar(model.getLanguageId());
      model.onDidChangeLanguage((e) => askForGrammar(e.newLanguage));
    });
  }
  generation += 1;
  for (const rec of records.values()) {
    rec.tokenizer?.dispose();
    rec.tokenizer = null;
    rec.loading = null;
  }
  registry = next.byScope.size === 0 ? null : new Registry({
    onigLib: regexEngine(),
    loadGrammar: (scope) => readGrammar(scope),
    getInjections: (scope) => grammarSet?.injections.get(scope),
  });
  for (const language of [...records.keys()]) if (!next.byLanguage.has(language)) giveBackBuiltin(language);
  const known = new Set(m.languages.getLanguages().map((l) => l.id));
  for (const language of next.byLanguage.keys()) {
    if (known.has(language) && !records.has(language)) records.set(language, { placeholder: m.languages.setTokensProvider(language, PLACEHOLDER), tokenizer: null, loading: null });
  }
  if (current) makeThemeCurrent(current.name, current.data, current.tokenColors);
  for (const model of m.editor.getModels()) askForGrammar(model.getLanguageId());
}
