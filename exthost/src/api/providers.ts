// Language providers registered by extensions, and the "provide." and "resolve." requests the
// editor sends them. Results that can be resolved later are kept in caches the editor releases.
import type { Host } from "../host";
import type { Token } from "../cancellation";
import type { WirePosition, WireRange } from "../protocol";
import { fromMarker, fromWirePosition, fromWireRange, toMarkdown, toWireCommand, toWireRange, toWireTextEdit, toWireWorkspaceEdit, WireMarker } from "../convert";
import { CodeActionKind, Color, CompletionList, Disposable, Range, SnippetString, WorkspaceEdit } from "../types";
import * as results from "./results";

interface Registration {
  handle: number;
  kind: string;
  provider: any;
  extensionName: string;
}

export class LanguageProviders {
  private nextHandle = 1;
  private nextCache = 1;
  private readonly registrations = new Map<number, Registration>();
  private readonly caches = new Map<number, { handle: number; items: any[] }>();

  constructor(private readonly host: Host) {
    // Each `serve` names its arguments and then the token; arguments the editor left out are
    // undefined and extra ones are dropped, so the token always lands in its place.
    const on = (method: string, serve: (reg: Registration, doc: any, ...rest: any[]) => unknown) =>
      host.rpc.on(method, async (handle: number, uri: string, ...rest: any[]) => {
        const reg = this.registrations.get(handle);
        const doc = host.documents.get(uri)?.api;
        if (!reg || !doc) return null;
        const token = rest[rest.length - 1];
        const args = Array.from({ length: Math.max(0, serve.length - 3) }, (_, i) => (i < rest.length - 1 ? rest[i] : undefined));
        const value = await serve(reg, doc, ...args, token);
        return value === undefined ? null : value;
      });
    const pos = (p: WirePosition) => fromWirePosition(p);

    on("provide.completion", async (reg, doc, p: WirePosition, context: { triggerKind?: number; triggerCharacter?: string }, token: Token) => {
      const value = await reg.provider.provideCompletionItems(doc, pos(p), token, { triggerKind: context?.triggerKind ?? 0, triggerCharacter: context?.triggerCharacter });
      if (!value) return null;
      const items = Array.isArray(value) ? value : (value as CompletionList).items ?? [];
      const cacheId = this.keep(reg.handle, items);
      return { cacheId, incomplete: !Array.isArray(value) && (value as CompletionList).isIncomplete === true, suggestions: items.map((item: any, i: number) => results.completionItem(item, i, host.refs)) };
    });
    host.rpc.on("resolve.completion", async (handle: number, cacheId: number, itemId: number, token: Token) => {
      const item = this.cached(cacheId, itemId);
      const reg = this.registrations.get(handle);
      if (!item || !reg) return null;
      const resolved = reg.provider.resolveCompletionItem ? ((await reg.provider.resolveCompletionItem(item, token)) ?? item) : item;
      return results.completionItem(resolved, itemId, host.refs);
    });
    on("provide.hover", async (reg, doc, p: WirePosition, token: Token) => {
      const hover = await reg.provider.provideHover(doc, pos(p), token);
      return hover ? { contents: hover.contents.map(toMarkdown), range: hover.range ? toWireRange(hover.range) : undefined } : null;
    });
    on("provide.locations", async (reg, doc, p: WirePosition, token: Token) => {
      const method = { definition: "provideDefinition", declaration: "provideDeclaration", typeDefinition: "provideTypeDefinition", implementation: "provideImplementation" }[reg.kind];
      return method ? results.locations(await reg.provider[method](doc, pos(p), token)) : null;
    });
    on("provide.references", async (reg, doc, p: WirePosition, context: { includeDeclaration?: boolean }, token: Token) =>
      results.locations(await reg.provider.provideReferences(doc, pos(p), { includeDeclaration: context?.includeDeclaration !== false }, token)));
    on("provide.documentHighlights", async (reg, doc, p: WirePosition, token: Token) =>
      ((await reg.provider.provideDocumentHighlights(doc, pos(p), token)) ?? []).map((h: any) => ({ range: toWireRange(h.range), kind: h.kind ?? 0 })));
    on("provide.documentSymbols", async (reg, doc, token: Token) => results.documentSymbols(await reg.provider.provideDocumentSymbols(doc, token)));
    on("provide.codeActions", async (reg, doc, range: WireRange, context: { only?: string; trigger?: number; markers?: WireMarker[] }, token: Token) => {
      const actions = await reg.provider.provideCodeActions(doc, doc.validateRange(fromWireRange(range)), {
        diagnostics: (context?.markers ?? []).map(fromMarker),
        only: context?.only ? new CodeActionKind(context.only) : undefined,
        triggerKind: context?.trigger ?? 1,
      }, token);
      if (!actions) return null;
      const cacheId = this.keep(reg.handle, actions);
      return { cacheId, actions: actions.map((a: any, i: number) => results.codeAction(a, i, host.refs)) };
    });
    host.rpc.on("resolve.codeAction", async (handle: number, cacheId: number, id: number, token: Token) => {
      const action = this.cached(cacheId, id);
      const reg = this.registrations.get(handle);
      if (!action || !reg) return null;
      const resolved = reg.provider.resolveCodeAction ? ((await reg.provider.resolveCodeAction(action, token)) ?? action) : action;
      return results.codeAction(resolved, id, host.refs);
    });
    on("provide.codeLenses", async (reg, doc, token: Token) => {
      const lenses = await reg.provider.provideCodeLenses(doc, token);
      if (!lenses) return null;
      const cacheId = this.keep(reg.handle, lenses);
      return { cacheId, lenses: lenses.map((lens: any, i: number) => ({ id: `${cacheId}:${i}`, range: toWireRange(lens.range), command: toWireCommand(lens.command, host.refs) })) };
    });
    host.rpc.on("resolve.codeLens", async (handle: number, lensId: string, token: Token) => {
      const [cacheId, index] = String(lensId).split(":").map(Number);
      const lens = this.cached(cacheId, index);
      const reg = this.registrations.get(handle);
      if (!lens || !reg) return null;
      const resolved = reg.provider.resolveCodeLens ? ((await reg.provider.resolveCodeLens(lens, token)) ?? lens) : lens;
      return { id: lensId, range: toWireRange(resolved.range), command: toWireCommand(resolved.command, host.refs) };
    });
    const formatOptions = (o: { tabSize?: number; insertSpaces?: boolean }) => ({ tabSize: o?.tabSize ?? 4, insertSpaces: o?.insertSpaces !== false });
    on("provide.formatting", async (reg, doc, options, token: Token) =>
      ((await reg.provider.provideDocumentFormattingEdits(doc, formatOptions(options), token)) ?? []).map(toWireTextEdit));
    on("provide.rangeFormatting", async (reg, doc, range: WireRange, options, token: Token) =>
      ((await reg.provider.provideDocumentRangeFormattingEdits(doc, fromWireRange(range), formatOptions(options), token)) ?? []).map(toWireTextEdit));
    on("provide.onTypeFormatting", async (reg, doc, p: WirePosition, ch: string, options, token: Token) =>
      ((await reg.provider.provideOnTypeFormattingEdits(doc, pos(p), ch, formatOptions(options), token)) ?? []).map(toWireTextEdit));
    on("provide.renameEdits", async (reg, doc, p: WirePosition, newName: string, token: Token) => {
      try {
        const edit: WorkspaceEdit | undefined = await reg.provider.provideRenameEdits(doc, pos(p), newName, token);
        return edit ? toWireWorkspaceEdit(edit) : null;
      } catch (error) {
        return { rejectReason: (error as Error).message };
      }
    });
    on("provide.renameLocation", async (reg, doc, p: WirePosition, token: Token) => {
      const position = pos(p);
      if (!reg.provider.prepareRename) {
        const word = doc.getWordRangeAtPosition(position);
        return word ? { range: toWireRange(word), text: doc.getText(word) } : { rejectReason: "The element can't be renamed." };
      }
      try {
        const value = await reg.provider.prepareRename(doc, position, token);
        if (!value) return { rejectReason: "The element can't be renamed." };
        const range: Range = value instanceof Range ? value : value.range;
        return { range: toWireRange(range), text: value instanceof Range ? doc.getText(value) : value.placeholder };
      } catch (error) {
        return { rejectReason: (error as Error).message };
      }
    });
    on("provide.signatureHelp", async (reg, doc, p: WirePosition, context: any, token: Token) => {
      const help = await reg.provider.provideSignatureHelp(doc, pos(p), token, {
        triggerKind: context?.triggerKind ?? 1,
        triggerCharacter: context?.triggerCharacter,
        isRetrigger: context?.isRetrigger === true,
        activeSignatureHelp: undefined,
      });
      if (!help) return null;
      return {
        activeSignature: help.activeSignature ?? 0,
        activeParameter: help.activeParameter ?? 0,
        signatures: help.signatures.map((s: any) => ({
          label: s.label,
          documentation: results.toMarkdown(s.documentation),
          activeParameter: s.activeParameter,
          parameters: (s.parameters ?? []).map((p: any) => ({ label: p.label, documentation: results.toMarkdown(p.documentation) })),
        })),
      };
    });
    on("provide.links", async (reg, doc, token: Token) => {
      const links = await reg.provider.provideDocumentLinks(doc, token);
      if (!links) return null;
      const cacheId = this.keep(reg.handle, links);
      return { cacheId, links: links.map((l: any, i: number) => ({ id: i, range: toWireRange(l.range), url: l.target?.toString(), tooltip: l.tooltip })) };
    });
    host.rpc.on("resolve.link", async (handle: number, cacheId: number, id: number, token: Token) => {
      const link = this.cached(cacheId, id);
      const reg = this.registrations.get(handle);
      if (!link || !reg) return null;
      const resolved = reg.provider.resolveDocumentLink ? ((await reg.provider.resolveDocumentLink(link, token)) ?? link) : link;
      return { id, range: toWireRange(resolved.range), url: resolved.target?.toString(), tooltip: resolved.tooltip };
    });
    on("provide.colors", async (reg, doc, token: Token) =>
      ((await reg.provider.provideDocumentColors(doc, token)) ?? []).map((c: any) => ({ range: toWireRange(c.range), color: { red: c.color.red, green: c.color.green, blue: c.color.blue, alpha: c.color.alpha } })));
    on("provide.colorPresentations", async (reg, doc, info: { color: any; range: WireRange }, token: Token) =>
      ((await reg.provider.provideColorPresentations(new Color(info.color.red, info.color.green, info.color.blue, info.color.alpha), { document: doc, range: fromWireRange(info.range) }, token)) ?? []).map((p: any) => ({
        label: p.label,
        textEdit: p.textEdit ? toWireTextEdit(p.textEdit) : undefined,
        additionalTextEdits: p.additionalTextEdits?.map(toWireTextEdit),
      })));
    on("provide.foldingRanges", async (reg, doc, token: Token) => ((await reg.provider.provideFoldingRanges(doc, {}, token)) ?? []).map(results.foldingRange));
    on("provide.selectionRanges", async (reg, doc, positions: WirePosition[], token: Token) =>
      ((await reg.provider.provideSelectionRanges(doc, positions.map(pos), token)) ?? []).map(results.selectionChain));
    on("provide.semanticTokens", async (reg, doc, previousResultId: string | null, token: Token) => {
      if (previousResultId && reg.provider.provideDocumentSemanticTokensEdits)
        return results.semanticTokens(await reg.provider.provideDocumentSemanticTokensEdits(doc, previousResultId, token));
      return results.semanticTokens(await reg.provider.provideDocumentSemanticTokens(doc, token));
    });
    on("provide.rangeSemanticTokens", async (reg, doc, range: WireRange, token: Token) => results.semanticTokens(await reg.provider.provideDocumentRangeSemanticTokens(doc, fromWireRange(range), token)));
    on("provide.inlayHints", async (reg, doc, range: WireRange, token: Token) => {
      const hints = await reg.provider.provideInlayHints(doc, fromWireRange(range), token);
      if (!hints) return null;
      const cacheId = this.keep(reg.handle, hints);
      return { cacheId, hints: hints.map((h: any, i: number) => results.inlayHint(h, i, host.refs)) };
    });
    host.rpc.on("resolve.inlayHint", async (handle: number, cacheId: number, id: number, token: Token) => {
      const hint = this.cached(cacheId, id);
      const reg = this.registrations.get(handle);
      if (!hint || !reg) return null;
      const resolved = reg.provider.resolveInlayHint ? ((await reg.provider.resolveInlayHint(hint, token)) ?? hint) : hint;
      return results.inlayHint(resolved, id, host.refs);
    });
    on("provide.linkedEditing", async (reg, doc, p: WirePosition, token: Token) => {
      const value = await reg.provider.provideLinkedEditingRanges(doc, pos(p), token);
      if (!value) return null;
      return { ranges: value.ranges.map(toWireRange), wordPattern: value.wordPattern ? { source: value.wordPattern.source, flags: value.wordPattern.flags } : undefined };
    });
    on("provide.inlineCompletions", async (reg, doc, p: WirePosition, context: any, token: Token) => {
      const value = await reg.provider.provideInlineCompletionItems(doc, pos(p), { triggerKind: context?.triggerKind ?? 0, selectedCompletionInfo: undefined }, token);
      if (!value) return null;
      const items = Array.isArray(value) ? value : value.items;
      const cacheId = this.keep(reg.handle, items);
      return {
        cacheId,
        items: items.map((item: any) => ({
          insertText: item.insertText instanceof SnippetString ? { snippet: item.insertText.value } : item.insertText,
          range: item.range ? toWireRange(item.range) : undefined,
          filterText: item.filterText,
          command: toWireCommand(item.command, host.refs),
        })),
      };
    });
    host.rpc.on("cache.release", (cacheId: number) => void this.caches.delete(cacheId));
    host.rpc.on("release.semanticTokens", () => undefined);
  }

  private keep(handle: number, items: any[]): number {
    const id = this.nextCache++;
    this.caches.set(id, { handle, items });
    return id;
  }

  private cached(cacheId: number, index: number): any {
    return this.caches.get(cacheId)?.items[index];
  }

  register(kind: string, selector: unknown, provider: any, extensionName: string, options: Record<string, unknown> = {}): Disposable {
    const handle = this.nextHandle++;
    this.registrations.set(handle, { handle, kind, provider, extensionName });
    this.host.rpc.notify("languages.register", kind, handle, wireSelector(selector), extensionName, options);
    const subscriptions: { dispose(): void }[] = [];
    const changeEvent = provider.onDidChangeCodeLenses ?? provider.onDidChangeFoldingRanges ?? provider.onDidChangeInlayHints ?? provider.onDidChangeSemanticTokens;
    if (typeof changeEvent === "function") subscriptions.push(changeEvent(() => this.host.rpc.notify("languages.emitChange", handle)));
    return new Disposable(() => {
      subscriptions.forEach((s) => s.dispose());
      this.registrations.delete(handle);
      for (const [id, cache] of this.caches) if (cache.handle === handle) this.caches.delete(id);
      this.host.rpc.notify("languages.unregister", handle);
    });
  }
}

/** Selectors cross as strings and records; a relative pattern becomes `{base, pattern}`. */
export function wireSelector(selector: unknown): unknown {
  if (Array.isArray(selector)) return selector.map(wireSelector);
  if (typeof selector === "string" || !selector || typeof selector !== "object") return selector;
  const record = selector as Record<string, any>;
  const pattern = record.pattern && typeof record.pattern === "object" ? { base: record.pattern.baseUri?.fsPath ?? record.pattern.base, pattern: record.pattern.pattern } : record.pattern;
  return { language: record.language, scheme: record.scheme, pattern, notebookType: record.notebookType };
}

