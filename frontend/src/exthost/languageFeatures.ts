import type * as Monaco from "monaco-editor";
import { CancelToken } from "./cancellation";
import { modelUri } from "./documentsMirror";
import { editorLanguagesFor } from "../base/languageIds";
import type { Endpoint } from "./endpoint";
import {
  editorUri, renameRejection, toCodeActions, toCompletionList, toFoldingRanges, toLinkedEditing, toLocations, toSelectionRanges, toTextEdits,
  toWireMarkers, toWorkspaceEdit, type HostSuggestion, toInlayHints, toSemanticTokens, toInlineCompletions,
} from "./featureResults";

// Editor providers for the providers extensions register: each one asks the host with the
// registration's handle and the model's URI, with the editor's cancellation passed on.

type Languages = typeof Monaco.languages;
type Model = Monaco.editor.ITextModel;
type Position = Monaco.Position;

export interface FeatureEditor {
  languages: Pick<Languages,
    | "registerCompletionItemProvider" | "registerHoverProvider" | "registerDefinitionProvider" | "registerDeclarationProvider"
    | "registerTypeDefinitionProvider" | "registerImplementationProvider" | "registerReferenceProvider" | "registerDocumentHighlightProvider"
    | "registerDocumentSymbolProvider" | "registerDocumentFormattingEditProvider" | "registerDocumentRangeFormattingEditProvider"
    | "registerOnTypeFormattingEditProvider" | "registerRenameProvider" | "registerSignatureHelpProvider" | "registerFoldingRangeProvider"
    | "registerSelectionRangeProvider" | "registerLinkProvider" | "registerCodeActionProvider" | "registerLinkedEditingRangeProvider"
    | "registerCodeLensProvider" | "registerInlayHintsProvider" | "registerColorProvider" | "registerDocumentSemanticTokensProvider"
    | "registerDocumentRangeSemanticTokensProvider" | "registerInlineCompletionsProvider">;
  Uri: typeof Monaco.Uri;
}

interface Registration {
  kind: string;
  handle: number;
  selector: Monaco.languages.LanguageSelector;
  options: Record<string, unknown>;
}

/** The selector as the editor takes it: strings and `{language, scheme, pattern}` records. */
export function editorSelector(wire: unknown): Monaco.languages.LanguageSelector {
  if (Array.isArray(wire)) return wire.map((w) => editorSelector(w) as string | Monaco.languages.LanguageFilter);
  if (typeof wire === "string") return editorLanguagesFor(wire).length === 1 ? wire : editorSelector({ language: wire });
  const record = (wire ?? {}) as { language?: string; scheme?: string; pattern?: string | { base: string; pattern: string } };
  const filter = (language?: string, ending?: string): Monaco.languages.LanguageFilter => {
    const out: Monaco.languages.LanguageFilter = {};
    if (language) (out as { language?: string }).language = language;
    if (record.scheme) (out as { scheme?: string }).scheme = record.scheme;
    if (record.pattern) (out as { pattern?: unknown }).pattern = record.pattern;
    else if (ending) (out as { pattern?: string }).pattern = `**/*${ending}`;
    return out;
  };
  if (!record.language) return filter();
  const targets = editorLanguagesFor(record.language);
  return targets.length === 1 ? filter(targets[0].language) : targets.map((t) => filter(t.language, t.ending));
}

const strings = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : []);

function wordRange(model: Model, position: Position): Monaco.IRange {
  const word = model.getWordUntilPosition(position);
  return { startLineNumber: position.lineNumber, startColumn: word.startColumn, endLineNumber: position.lineNumber, endColumn: word.endColumn };
}

/** "languages.emitChange" by handle, as the change events code lenses and folding ranges listen to. */
function changeEvents() {
  const listeners = new Map<number, Set<() => void>>();
  return {
    event: <T>(handle: number): Monaco.IEvent<T> => (listener) => {
      let set = listeners.get(handle);
      if (!set) listeners.set(handle, (set = new Set()));
      const call = () => listener(undefined as T);
      set.add(call);
      return { dispose: () => set!.delete(call) };
    },
    fire: (handle: number) => listeners.get(handle)?.forEach((l) => l()),
    forget: (handle: number) => listeners.delete(handle),
  };
}

export function bridgeLanguageFeatures(rpc: Endpoint, editor: FeatureEditor, warn: (text: string) => void): () => void {
  const registered = new Map<number, Monaco.IDisposable>();
  const changes = changeEvents();
  const uri = editorUri(editor);

  /** Asks the host about a model; a model that is not a file, or a cancelled request, answers null. */
  const ask = async <T>(method: string, model: Model, token: Monaco.CancellationToken, ...args: unknown[]): Promise<T | null> => {
    const doc = modelUri(model);
    if (!doc) return null;
    const ours = new CancelToken();
    const link = token.onCancellationRequested(() => ours.cancel());
    try {
      return (await rpc.callWithToken<T>(method, ours, ...args.slice(0, 1), doc, ...args.slice(1))) ?? null;
    } catch {
      return null;
    } finally {
      link.dispose();
    }
  };

  const providerFor = (r: Registration): Monaco.IDisposable | null => {
    const { languages } = editor;
    const h = r.handle;
    const sel = r.selector;
    switch (r.kind) {
      case "completion":
        return languages.registerCompletionItemProvider(sel, {
          triggerCharacters: strings(r.options.triggerCharacters),
          provideCompletionItems: async (model, position, context, token) => {
            const value = await ask("provide.completion", model, token, h, position, { triggerKind: context.triggerKind, triggerCharacter: context.triggerCharacter });
            const list = toCompletionList(value, wordRange(model, position));
            if (!list) return null;
            return { ...list, dispose: () => rpc.notify("cache.release", list.cacheId) };
          },
          resolveCompletionItem: async (item, token) => {
            const { hostId, cacheId } = item as HostSuggestion;
            const ours = new CancelToken();
            const link = token.onCancellationRequested(() => ours.cancel());
            try {
              const resolved = (await rpc.callWithToken<Record<string, unknown> | null>("resolve.completion", ours, h, cacheId, hostId)) ?? {};
              const { id: _id, range: _range, command: _command, ...rest } = resolved;
              return { ...item, ...rest };
            } catch {
              return item;
            } finally {
              link.dispose();
            }
          },
        });
      case "hover":
        return languages.registerHoverProvider(sel, { provideHover: (model, position, token) => ask("provide.hover", model, token, h, position) });
      case "definition":
      case "declaration":
      case "typeDefinition":
      case "implementation": {
        const provide = async (model: Model, position: Position, token: Monaco.CancellationToken) => toLocations(await ask("provide.locations", model, token, h, position), uri);
        if (r.kind === "definition") return languages.registerDefinitionProvider(sel, { provideDefinition: provide });
        if (r.kind === "declaration") return languages.registerDeclarationProvider(sel, { provideDeclaration: provide });
        if (r.kind === "typeDefinition") return languages.registerTypeDefinitionProvider(sel, { provideTypeDefinition: provide });
        return languages.registerImplementationProvider(sel, { provideImplementation: provide });
      }
      case "references":
        return languages.registerReferenceProvider(sel, {
          provideReferences: async (model, position, context, token) => toLocations(await ask("provide.references", model, token, h, position, context), uri),
        });
      case "documentHighlight":
        return languages.registerDocumentHighlightProvider(sel, { provideDocumentHighlights: (model, position, token) => ask("provide.documentHighlights", model, token, h, position) });
      case "documentSymbol":
        return languages.registerDocumentSymbolProvider(sel, {
          displayName: typeof r.options.label === "string" ? r.options.label : undefined,
          provideDocumentSymbols: (model, token) => ask("provide.documentSymbols", model, token, h),
        });
      case "formatting":
        return languages.registerDocumentFormattingEditProvider(sel, {
          provideDocumentFormattingEdits: async (model, options, token) => toTextEdits(await ask("provide.formatting", model, token, h, options)),
        });
      case "rangeFormatting":
        return languages.registerDocumentRangeFormattingEditProvider(sel, {
          provideDocumentRangeFormattingEdits: async (model, range, options, token) => toTextEdits(await ask("provide.rangeFormatting", model, token, h, range, options)),
        });
      case "onTypeFormatting": {
        const [first, ...more] = strings(r.options.triggerCharacters);
        if (!first) return null;
        return languages.registerOnTypeFormattingEditProvider(sel, {
          autoFormatTriggerCharacters: [first, ...more],
          provideOnTypeFormattingEdits: async (model, position, ch, options, token) => toTextEdits(await ask("provide.onTypeFormatting", model, token, h, position, ch, options)),
        });
      }
      case "rename":
        return languages.registerRenameProvider(sel, {
          provideRenameEdits: async (model, position, newName, token) => {
            const value = await ask("provide.renameEdits", model, token, h, position, newName);
            const reason = renameRejection(value);
            if (reason) return { edits: [], rejectReason: reason };
            const { edit, skippedFileOperations } = toWorkspaceEdit(value, uri);
            if (skippedFileOperations > 0) warn(`The rename also creates, renames or deletes ${skippedFileOperations} file(s); only its text edits were made.`);
            return edit;
          },
          resolveRenameLocation: async (model, position, token) => {
            const value = await ask<{ range: Monaco.IRange; text: string; rejectReason?: string }>("provide.renameLocation", model, token, h, position);
            if (!value) return { range: wordRange(model, position), text: model.getWordAtPosition(position)?.word ?? "" };
            return value.rejectReason ? { range: wordRange(model, position), text: "", rejectReason: value.rejectReason } : value;
          },
        });
      case "signatureHelp":
        return languages.registerSignatureHelpProvider(sel, {
          signatureHelpTriggerCharacters: strings(r.options.triggerCharacters),
          signatureHelpRetriggerCharacters: strings(r.options.retriggerCharacters),
          provideSignatureHelp: async (model, position, token, context) => {
            const value = await ask<Monaco.languages.SignatureHelp>("provide.signatureHelp", model, token, h, position, {
              triggerKind: context.triggerKind, triggerCharacter: context.triggerCharacter, isRetrigger: context.isRetrigger,
            });
            return value ? { value, dispose: () => {} } : null;
          },
        });
      case "foldingRange":
        return languages.registerFoldingRangeProvider(sel, {
          onDidChange: changes.event(h),
          provideFoldingRanges: async (model, _context, token) => toFoldingRanges(await ask("provide.foldingRanges", model, token, h)),
        });
      case "selectionRange":
        return languages.registerSelectionRangeProvider(sel, {
          provideSelectionRanges: async (model, positions, token) => toSelectionRanges(await ask("provide.selectionRanges", model, token, h, positions)),
        });
      case "linkedEditing":
        return languages.registerLinkedEditingRangeProvider(sel, {
          provideLinkedEditingRanges: async (model, position, token) => toLinkedEditing(await ask("provide.linkedEditing", model, token, h, position)),
        });
      case "codeActions":
        return languages.registerCodeActionProvider(sel, {
          provideCodeActions: async (model, range, context, token) => {
            const list = toCodeActions(await ask("provide.codeActions", model, token, h, range, { only: context.only, trigger: context.trigger, markers: toWireMarkers(context.markers) }), uri);
            return list ? { actions: list.actions, dispose: () => rpc.notify("cache.release", list.cacheId) } : null;
          },
        }, { providedCodeActionKinds: strings(r.options.providedCodeActionKinds) });
      case "codeLens":
        return languages.registerCodeLensProvider(sel, {
          onDidChange: changes.event(h),
          provideCodeLenses: async (model, token) => {
            const list = await ask<{ cacheId: number; lenses: Monaco.languages.CodeLens[] }>("provide.codeLenses", model, token, h);
            return list && Array.isArray(list.lenses) ? { lenses: list.lenses, dispose: () => rpc.notify("cache.release", list.cacheId) } : null;
          },
          resolveCodeLens: async (_model, lens) => (await rpc.call<Monaco.languages.CodeLens | null>("resolve.codeLens", h, lens.id).catch(() => null)) ?? lens,
        });
      case "documentLink":
        return languages.registerLinkProvider(sel, {
          provideLinks: async (model, token) => {
            const list = await ask<{ cacheId: number; links: Monaco.languages.ILink[] }>("provide.links", model, token, h);
            return list && Array.isArray(list.links) ? { links: list.links, dispose: () => rpc.notify("cache.release", list.cacheId) } : null;
          },
        });
      case "inlayHints":
        return languages.registerInlayHintsProvider(sel, {
          onDidChangeInlayHints: changes.event(h),
          provideInlayHints: async (model, range, token) => {
            const list = toInlayHints(await ask("provide.inlayHints", model, token, h, range), uri);
            return list ? { hints: list.hints, dispose: () => rpc.notify("cache.release", list.cacheId) } : null;
          },
        });
      case "color":
        return languages.registerColorProvider(sel, {
          provideDocumentColors: async (model, token) => (await ask<Monaco.languages.IColorInformation[]>("provide.colors", model, token, h)) ?? [],
          provideColorPresentations: async (model, info, token) =>
            (await ask<Monaco.languages.IColorPresentation[]>("provide.colorPresentations", model, token, h, { color: info.color, range: info.range })) ?? [],
        });
      case "semanticTokens":
      case "rangeSemanticTokens": {
        const legend = (r.options.legend ?? { tokenTypes: [], tokenModifiers: [] }) as Monaco.languages.SemanticTokensLegend;
        if (r.kind === "rangeSemanticTokens")
          return languages.registerDocumentRangeSemanticTokensProvider(sel, {
            getLegend: () => legend,
            provideDocumentRangeSemanticTokens: async (model, range, token) => toSemanticTokens(await ask("provide.rangeSemanticTokens", model, token, h, range)) as Monaco.languages.SemanticTokens | null,
          });
        return languages.registerDocumentSemanticTokensProvider(sel, {
          onDidChange: changes.event(h),
          getLegend: () => legend,
          provideDocumentSemanticTokens: async (model, lastResultId, token) => toSemanticTokens(await ask("provide.semanticTokens", model, token, h, lastResultId ?? null)),
          releaseDocumentSemanticTokens: (resultId) => rpc.notify("release.semanticTokens", h, resultId ?? null),
        });
      }
      case "inlineCompletions":
        return languages.registerInlineCompletionsProvider(sel, {
          provideInlineCompletions: async (model, position, context, token) => {
            const list = toInlineCompletions(await ask("provide.inlineCompletions", model, token, h, position, { triggerKind: context.triggerKind }));
            return list ? { items: list.items, cacheId: list.cacheId } : null;
          },
          disposeInlineCompletions: (completions) => {
            const cacheId = (completions as { cacheId?: number }).cacheId;
            if (typeof cacheId === "number") rpc.notify("cache.release", cacheId);
          },
        });
      default:
        return null;
    }
  };

  rpc.on("languages.register", (kind: unknown, handle: unknown, selector: unknown, _extensionName: unknown, options: unknown) => {
    if (typeof kind !== "string" || typeof handle !== "number" || registered.has(handle)) return;
    const disposable = providerFor({ kind, handle, selector: editorSelector(selector), options: (options ?? {}) as Record<string, unknown> });
    if (disposable) registered.set(handle, disposable);
  });
  rpc.on("languages.unregister", (handle: unknown) => {
    registered.get(Number(handle))?.dispose();
    registered.delete(Number(handle));
    changes.forget(Number(handle));
  });
  rpc.on("languages.emitChange", (handle: unknown) => changes.fire(Number(handle)));
  return () => {
    for (const disposable of registered.values()) disposable.dispose();
    registered.clear();
  };
}
