// Provider results of the API's types, converted to the editor's shapes for the wire.
import type { CommandRefs } from "../commandRefs";
import { toDocumentation, toMarkdown, toMarker, toWireCommand, toWirePosition, toWireRange, toWireTextEdit, toWireWorkspaceEdit } from "../convert";
import {
  CodeAction, CompletionItem, CompletionItemKind, DocumentSymbol, FoldingRangeKind, InlayHint, Location, Range, SelectionRange,
  SemanticTokens, SemanticTokensEdits, SnippetString, SymbolInformation,
} from "../types";

// The editor numbers completion kinds in its own order.
const COMPLETION_KIND: Record<CompletionItemKind, number> = {
  [CompletionItemKind.Method]: 0, [CompletionItemKind.Function]: 1, [CompletionItemKind.Constructor]: 2, [CompletionItemKind.Field]: 3,
  [CompletionItemKind.Variable]: 4, [CompletionItemKind.Class]: 5, [CompletionItemKind.Struct]: 6, [CompletionItemKind.Interface]: 7,
  [CompletionItemKind.Module]: 8, [CompletionItemKind.Property]: 9, [CompletionItemKind.Event]: 10, [CompletionItemKind.Operator]: 11,
  [CompletionItemKind.Unit]: 12, [CompletionItemKind.Value]: 13, [CompletionItemKind.Constant]: 14, [CompletionItemKind.Enum]: 15,
  [CompletionItemKind.EnumMember]: 16, [CompletionItemKind.Keyword]: 17, [CompletionItemKind.Text]: 18, [CompletionItemKind.Color]: 19,
  [CompletionItemKind.File]: 20, [CompletionItemKind.Reference]: 21, [CompletionItemKind.Folder]: 23, [CompletionItemKind.TypeParameter]: 24,
  [CompletionItemKind.User]: 25, [CompletionItemKind.Issue]: 26, [CompletionItemKind.Snippet]: 27,
};
const INSERT_AS_SNIPPET = 4;

export function completionItem(item: CompletionItem, id: number, refs: CommandRefs) {
  const insert = item.insertText ?? (typeof item.label === "string" ? item.label : item.label.label);
  const range = item.range instanceof Range ? toWireRange(item.range) : item.range ? { insert: toWireRange(item.range.inserting), replace: toWireRange(item.range.replacing) } : undefined;
  return {
    id,
    label: item.label,
    kind: COMPLETION_KIND[item.kind ?? CompletionItemKind.Property] ?? 9,
    tags: item.tags,
    detail: item.detail,
    documentation: toDocumentation(item.documentation),
    sortText: item.sortText,
    filterText: item.filterText,
    preselect: item.preselect,
    insertText: insert instanceof SnippetString ? insert.value : insert,
    insertTextRules: insert instanceof SnippetString ? INSERT_AS_SNIPPET : undefined,
    range,
    commitCharacters: item.commitCharacters,
    additionalTextEdits: item.additionalTextEdits?.map(toWireTextEdit),
    command: toWireCommand(item.command, refs),
  };
}

export function location(value: Location | { targetUri: any; targetRange: Range; targetSelectionRange?: Range; originSelectionRange?: Range }) {
  if (value instanceof Location || "uri" in value) {
    const l = value as Location;
    return { uri: l.uri.toString(), range: toWireRange(l.range) };
  }
  return {
    uri: value.targetUri.toString(),
    range: toWireRange(value.targetRange),
    targetSelectionRange: value.targetSelectionRange ? toWireRange(value.targetSelectionRange) : undefined,
    originSelectionRange: value.originSelectionRange ? toWireRange(value.originSelectionRange) : undefined,
  };
}

export function locations(value: unknown): unknown[] {
  if (!value) return [];
  return (Array.isArray(value) ? value : [value]).map(location);
}

export function documentSymbols(value: (DocumentSymbol | SymbolInformation)[] | null | undefined): unknown[] {
  const convert = (s: DocumentSymbol): unknown => ({
    name: s.name,
    detail: s.detail ?? "",
    kind: s.kind,
    tags: s.tags ?? [],
    range: toWireRange(s.range),
    selectionRange: toWireRange(s.selectionRange),
    children: (s.children ?? []).map(convert),
  });
  return (value ?? []).map((s) =>
    s instanceof SymbolInformation || "location" in s
      ? { name: s.name, detail: "", kind: s.kind, tags: (s as SymbolInformation).tags ?? [], containerName: (s as SymbolInformation).containerName, range: toWireRange((s as SymbolInformation).location.range), selectionRange: toWireRange((s as SymbolInformation).location.range), children: [] }
      : convert(s as DocumentSymbol),
  );
}

export function codeAction(action: CodeAction | { command: string; title: string; arguments?: unknown[] }, id: number, refs: CommandRefs) {
  if (!(action instanceof CodeAction) && typeof (action as { command?: unknown }).command === "string")
    return { id, title: action.title, command: toWireCommand(action as any, refs) };
  const a = action as CodeAction;
  return {
    id,
    title: a.title,
    kind: a.kind?.value,
    isPreferred: a.isPreferred,
    disabled: a.disabled?.reason,
    diagnostics: a.diagnostics?.map(toMarker),
    edit: a.edit ? toWireWorkspaceEdit(a.edit) : undefined,
    command: toWireCommand(a.command, refs),
  };
}

const FOLDING_KIND: Record<number, string> = { [FoldingRangeKind.Comment]: "comment", [FoldingRangeKind.Imports]: "imports", [FoldingRangeKind.Region]: "region" };

export function foldingRange(r: { start: number; end: number; kind?: FoldingRangeKind }) {
  return { start: r.start + 1, end: r.end + 1, kind: r.kind ? FOLDING_KIND[r.kind] : undefined };
}

export function selectionChain(range: SelectionRange | undefined): unknown[] {
  const chain = [];
  for (let r = range; r; r = r.parent) chain.push(toWireRange(r.range));
  return chain;
}

export function semanticTokens(value: SemanticTokens | SemanticTokensEdits | null | undefined) {
  if (!value) return null;
  if (value instanceof SemanticTokensEdits || "edits" in value)
    return { resultId: value.resultId, edits: (value as SemanticTokensEdits).edits.map((e) => ({ start: e.start, deleteCount: e.deleteCount, data: e.data ? Array.from(e.data) : undefined })) };
  return { resultId: value.resultId, data: Array.from((value as SemanticTokens).data) };
}

export function inlayHint(hint: InlayHint, id: number, refs: CommandRefs) {
  return {
    id,
    position: toWirePosition(hint.position),
    label: typeof hint.label === "string" ? hint.label : hint.label.map((part) => ({ label: part.value, tooltip: toDocumentation(part.tooltip), location: part.location ? location(part.location) : undefined, command: toWireCommand(part.command, refs) })),
    kind: hint.kind,
    tooltip: toDocumentation(hint.tooltip),
    paddingLeft: hint.paddingLeft,
    paddingRight: hint.paddingRight,
    textEdits: hint.textEdits?.map(toWireTextEdit),
  };
}

export { toMarkdown };
