// `languages`: the provider kinds, diagnostics collections, language configuration and language status.
import type { Host } from "../host";
import type { LoadedExtension } from "../extensions";
import type { Services } from "./services";
import { Emitter } from "../event";
import { toMarker } from "../convert";
import { Diagnostic, Uri } from "../types";
import { createStatusItem } from "./window";
import { wireSelector } from "./providers";
import { globMatches } from "../glob";

/** The diagnostics of every collection, by owner and document, for `getDiagnostics`. */
export class DiagnosticsStore {
  readonly byOwner = new Map<string, Map<string, Diagnostic[]>>();
  readonly changed = new Emitter<{ uris: Uri[] }>();

  get(resource?: Uri): any {
    if (resource) return [...this.byOwner.values()].flatMap((entries) => entries.get(resource.toString()) ?? []);
    const merged = new Map<string, Diagnostic[]>();
    for (const entries of this.byOwner.values()) for (const [key, list] of entries) merged.set(key, [...(merged.get(key) ?? []), ...list]);
    return [...merged].map(([key, list]) => [Uri.parse(key), list]);
  }
}

function createDiagnosticCollection(host: Host, store: DiagnosticsStore, name: string | undefined) {
  const diagnosticsByOwner = store.byOwner;
  const diagnosticsChanged = store.changed;
  const owner = name && !diagnosticsByOwner.has(name) ? name : `${name ?? "diagnostics"}#${host.nextId()}`;
  const entries = new Map<string, Diagnostic[]>();
  const uris = new Map<string, Uri>();
  diagnosticsByOwner.set(owner, entries);
  let pending = new Set<string>();
  let scheduled = false;
  const flush = () => {
    scheduled = false;
    const changed = [...pending];
    pending = new Set();
    host.rpc.notify("diagnostics.change", owner, changed.map((key) => [key, (entries.get(key) ?? []).map(toMarker)]));
    diagnosticsChanged.fire({ uris: changed.map((key) => uris.get(key) ?? Uri.parse(key)) });
  };
  const touch = (uri: Uri) => {
    const key = uri.toString();
    uris.set(key, uri);
    pending.add(key);
    if (!scheduled) {
      scheduled = true;
      queueMicrotask(flush);
    }
    return key;
  };
  const collection = {
    name: owner,
    set(first: Uri | readonly [Uri, readonly Diagnostic[] | undefined][], diagnostics?: readonly Diagnostic[]) {
      if (first instanceof Uri) {
        const key = touch(first);
        if (diagnostics && diagnostics.length) entries.set(key, [...diagnostics]);
        else entries.delete(key);
        return;
      }
      for (const [uri, list] of first) {
        const key = touch(uri);
        if (!list) entries.delete(key);
        else entries.set(key, [...(entries.get(key) ?? []), ...list]);
      }
    },
    delete(uri: Uri) {
      entries.delete(touch(uri));
    },
    clear() {
      entries.clear();
      pending.clear();
      host.rpc.notify("diagnostics.clear", owner);
      diagnosticsChanged.fire({ uris: [...uris.values()] });
    },
    forEach(callback: (uri: Uri, diagnostics: readonly Diagnostic[], collection: unknown) => void, thisArg?: unknown) {
      for (const [key, list] of entries) callback.call(thisArg, uris.get(key) ?? Uri.parse(key), list, collection);
    },
    get(uri: Uri) {
      return entries.get(uri.toString());
    },
    has(uri: Uri) {
      return entries.has(uri.toString());
    },
    dispose() {
      collection.clear();
      diagnosticsByOwner.delete(owner);
    },
    [Symbol.iterator]: function* () {
      for (const [key, list] of entries) yield [uris.get(key) ?? Uri.parse(key), list];
    },
  };
  return collection;
}

/** Regular expressions cross as `{$regex, flags}`. */
function wireLanguageConfiguration(value: unknown): unknown {
  if (value instanceof RegExp) return { $regex: value.source, flags: value.flags };
  if (Array.isArray(value)) return value.map(wireLanguageConfiguration);
  if (value && typeof value === "object") return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, wireLanguageConfiguration(v)]));
  return value;
}

/** How well a selector matches a document: 10 exact, 5 wildcard, 0 none (the best member of a list). */
export function matchScore(selector: any, document: { uri: Uri; languageId: string }): number {
  if (Array.isArray(selector)) return Math.max(0, ...selector.map((s) => matchScore(s, document)));
  if (typeof selector === "string") return selector === "*" ? 5 : selector === document.languageId ? 10 : 0;
  if (!selector || selector.notebookType) return 0;
  let score = 0;
  for (const [field, actual] of [["scheme", document.uri.scheme], ["language", document.languageId]] as const) {
    const wanted = selector[field];
    if (wanted === undefined) continue;
    if (wanted === actual) score = Math.max(score, 10);
    else if (wanted === "*") score = Math.max(score, 5);
    else return 0;
  }
  if (selector.pattern !== undefined) {
    const pattern = typeof selector.pattern === "string" ? selector.pattern : selector.pattern.pattern;
    const base: string | undefined = typeof selector.pattern === "string" ? undefined : (selector.pattern.baseUri?.fsPath ?? selector.pattern.base);
    const file = document.uri.fsPath;
    const relative = base ? (file.startsWith(base + "/") ? file.slice(base.length + 1) : null) : file;
    const matches = relative !== null && (globMatches(pattern, relative) || (!base && !pattern.includes("/") && globMatches(`**/${pattern}`, file)));
    if (!matches) return 0;
    score = 10;
  }
  return score;
}

export function createLanguages(host: Host, services: Services, extension: LoadedExtension | undefined) {
  const name = extension?.displayName ?? "an extension";
  const register = (kind: string, options?: (args: any[]) => Record<string, unknown>) => (selector: unknown, provider: any, ...args: any[]) =>
    services.providers.register(kind, selector, provider, name, options?.(args) ?? {});
  const eventful = (provider: any, event: string) => ({ eventful: typeof provider?.[event] === "function" });
  return {
    registerCompletionItemProvider: register("completion", (args) => ({ triggerCharacters: args.flat() })),
    registerHoverProvider: register("hover"),
    registerDefinitionProvider: register("definition"),
    registerDeclarationProvider: register("declaration"),
    registerTypeDefinitionProvider: register("typeDefinition"),
    registerImplementationProvider: register("implementation"),
    registerReferenceProvider: register("references"),
    registerDocumentHighlightProvider: register("documentHighlight"),
    registerDocumentSymbolProvider: register("documentSymbol", (args) => ({ label: args[0]?.label ?? name })),
    registerCodeActionsProvider: register("codeActions", (args) => ({ providedCodeActionKinds: args[0]?.providedCodeActionKinds?.map((k: any) => k.value) })),
    registerCodeLensProvider: (selector: unknown, provider: any) => services.providers.register("codeLens", selector, provider, name, eventful(provider, "onDidChangeCodeLenses")),
    registerDocumentFormattingEditProvider: register("formatting"),
    registerDocumentRangeFormattingEditProvider: register("rangeFormatting"),
    registerOnTypeFormattingEditProvider: register("onTypeFormatting", (args) => ({ triggerCharacters: args.flat() })),
    registerRenameProvider: register("rename"),
    registerSignatureHelpProvider: register("signatureHelp", (args) =>
      typeof args[0] === "object" && !Array.isArray(args[0]) && args[0] !== null
        ? { triggerCharacters: args[0].triggerCharacters ?? [], retriggerCharacters: args[0].retriggerCharacters ?? [] }
        : { triggerCharacters: args.flat(), retriggerCharacters: [] }),
    registerDocumentLinkProvider: register("documentLink"),
    registerColorProvider: register("color"),
    registerFoldingRangeProvider: (selector: unknown, provider: any) => services.providers.register("foldingRange", selector, provider, name, eventful(provider, "onDidChangeFoldingRanges")),
    registerSelectionRangeProvider: register("selectionRange"),
    registerDocumentSemanticTokensProvider: (selector: unknown, provider: any, legend: any) =>
      services.providers.register("semanticTokens", selector, provider, name, { legend: { tokenTypes: legend.tokenTypes, tokenModifiers: legend.tokenModifiers }, ...eventful(provider, "onDidChangeSemanticTokens") }),
    registerDocumentRangeSemanticTokensProvider: (selector: unknown, provider: any, legend: any) =>
      services.providers.register("rangeSemanticTokens", selector, provider, name, { legend: { tokenTypes: legend.tokenTypes, tokenModifiers: legend.tokenModifiers } }),
    registerInlayHintsProvider: (selector: unknown, provider: any) => services.providers.register("inlayHints", selector, provider, name, eventful(provider, "onDidChangeInlayHints")),
    registerLinkedEditingRangeProvider: register("linkedEditing"),
    registerInlineCompletionItemProvider: register("inlineCompletions"),
    registerWorkspaceSymbolProvider: () => ({ dispose() {} }),
    registerCallHierarchyProvider: () => ({ dispose() {} }),
    registerTypeHierarchyProvider: () => ({ dispose() {} }),
    registerEvaluatableExpressionProvider: () => ({ dispose() {} }),
    registerInlineValuesProvider: () => ({ dispose() {} }),
    registerDocumentDropEditProvider: () => ({ dispose() {} }),
    registerDocumentPasteEditProvider: () => ({ dispose() {} }),
    createDiagnosticCollection: (collectionName?: string) => createDiagnosticCollection(host, services.diagnostics, collectionName),
    getDiagnostics: (resource?: Uri) => services.diagnostics.get(resource),
    onDidChangeDiagnostics: services.diagnostics.changed.event,
    setLanguageConfiguration: (language: string, configuration: unknown) => {
      const handle = host.nextId();
      host.rpc.notify("languages.setConfiguration", handle, language, wireLanguageConfiguration(configuration));
      return { dispose: () => host.rpc.notify("languages.setConfiguration", handle, language, null) };
    },
    setTextDocumentLanguage: async (document: any, languageId: string) => {
      await host.rpc.call("languages.setDocumentLanguage", document.uri.toString(), languageId);
      return host.documents.get(document.uri.toString())?.api ?? document;
    },
    getLanguages: async () => ((await host.rpc.call<string[] | null>("languages.getLanguages")) ?? host.params?.languages ?? []),
    match: (selector: unknown, document: any) => matchScore(selector, document),
    createLanguageStatusItem: (id: string, selector: unknown) =>
      createStatusItem(host, extension, "window.languageStatus.set", `${extension?.id ?? "host"}.${id || `status${host.nextId()}`}`, { selector: wireSelector(selector), severity: 0, text: "" }),
  };
}
