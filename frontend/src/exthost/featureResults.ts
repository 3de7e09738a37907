import type * as Monaco from "monaco-editor";
import { uriPath } from "../base/fileUri";

// The host's provider results in the editor's shapes. Positions and ranges already are the
// editor's; URIs come as text and become the editor's URIs of the same path.

export interface WireRange {
  startLineNumber: number;
  startColumn: number;
  endLineNumber: number;
  endColumn: number;
}

export interface WireLocation {
  uri: string;
  range: WireRange;
  targetSelectionRange?: WireRange;
  originSelectionRange?: WireRange;
}

export type WireEditEntry =
  | { kind: "text"; uri: string; edit: { range: WireRange; text: string } }
  | { kind: "snippet"; uri: string; range: WireRange; snippet: string }
  | { kind: "file"; oldUri?: string; newUri?: string };

export type UriMaker = (text: string) => Monaco.Uri;

/** A `file:` URI becomes the editor's file URI of its path; another scheme is parsed as it is. */
export function editorUri(monaco: Pick<typeof Monaco, "Uri">): UriMaker {
  return (text) => {
    const path = uriPath(text);
    return path === null ? monaco.Uri.parse(text) : monaco.Uri.file(path);
  };
}

export function toLocations(value: unknown, uri: UriMaker): Monaco.languages.LocationLink[] {
  if (!Array.isArray(value)) return [];
  return (value as WireLocation[])
    .filter((l) => l && typeof l.uri === "string" && l.range)
    .map((l) => ({
      uri: uri(l.uri),
      range: l.range,
      ...(l.targetSelectionRange ? { targetSelectionRange: l.targetSelectionRange } : {}),
      ...(l.originSelectionRange ? { originSelectionRange: l.originSelectionRange } : {}),
    }));
}

export interface EditOutcome {
  edit: Monaco.languages.WorkspaceEdit;
  /** File creations, renames and deletions, which the editor's edits cannot carry. */
  skippedFileOperations: number;
}

export function toWorkspaceEdit(value: unknown, uri: UriMaker): EditOutcome {
  const entries = ((value as { edits?: unknown } | null)?.edits ?? []) as WireEditEntry[];
  const edits: Monaco.languages.IWorkspaceTextEdit[] = [];
  let skippedFileOperations = 0;
  for (const entry of Array.isArray(entries) ? entries : []) {
    if (entry?.kind === "text") edits.push({ resource: uri(entry.uri), textEdit: { range: entry.edit.range, text: entry.edit.text }, versionId: undefined });
    else if (entry?.kind === "snippet") edits.push({ resource: uri(entry.uri), textEdit: { range: entry.range, text: entry.snippet, insertAsSnippet: true }, versionId: undefined });
    else if (entry?.kind === "file") skippedFileOperations++;
  }
  return { edit: { edits }, skippedFileOperations };
}

export function toTextEdits(value: unknown): Monaco.languages.TextEdit[] {
  if (!Array.isArray(value)) return [];
  return value.filter((e) => e && e.range && typeof e.text === "string").map((e) => ({ range: e.range, text: e.text, ...(e.eol ? { eol: e.eol } : {}) }));
}

interface WireSuggestion extends Omit<Monaco.languages.CompletionItem, "range" | "command"> {
  id: number;
  range?: Monaco.languages.CompletionItem["range"];
}

export interface HostSuggestion extends Monaco.languages.CompletionItem {
  hostId: number;
  cacheId: number;
}

/** Suggestions without a range take the word before the cursor's. */
export function toCompletionList(value: unknown, wordRange: Monaco.IRange): (Monaco.languages.CompletionList & { cacheId: number }) | null {
  const list = value as { cacheId?: number; incomplete?: boolean; suggestions?: WireSuggestion[] } | null;
  if (!list || !Array.isArray(list.suggestions)) return null;
  const cacheId = Number(list.cacheId ?? 0);
  const suggestions: HostSuggestion[] = list.suggestions.map(({ id, range, ...item }) => ({
    ...item,
    insertText: item.insertText ?? (typeof item.label === "string" ? item.label : item.label?.label ?? ""),
    range: range ?? wordRange,
    hostId: id,
    cacheId,
  }));
  return { suggestions, incomplete: list.incomplete === true, cacheId };
}

/** A rename the provider refused carries its reason. */
export function renameRejection(value: unknown): string | null {
  const reason = (value as { rejectReason?: unknown } | null)?.rejectReason;
  return typeof reason === "string" ? reason : null;
}

/** The host sends each position's chain of ranges, innermost first. */
export function toSelectionRanges(value: unknown): Monaco.languages.SelectionRange[][] {
  if (!Array.isArray(value)) return [];
  return value.map((chain) => (Array.isArray(chain) ? chain.map((range: Monaco.IRange) => ({ range })) : []));
}

export function toFoldingRanges(value: unknown): Monaco.languages.FoldingRange[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((r) => Number.isInteger(r?.start) && Number.isInteger(r?.end))
    .map((r) => ({ start: r.start, end: r.end, ...(typeof r.kind === "string" ? { kind: { value: r.kind } as Monaco.languages.FoldingRangeKind } : {}) }));
}

/** The word pattern crosses as its source and flags; one that does not compile is left out. */
export function toLinkedEditing(value: unknown): Monaco.languages.LinkedEditingRanges | null {
  const v = value as { ranges?: Monaco.IRange[]; wordPattern?: { source: string; flags: string } } | null;
  if (!v || !Array.isArray(v.ranges)) return null;
  let wordPattern: RegExp | undefined;
  try {
    wordPattern = v.wordPattern ? new RegExp(v.wordPattern.source, v.wordPattern.flags) : undefined;
  } catch {
    wordPattern = undefined;
  }
  return { ranges: v.ranges, wordPattern };
}

interface WireCodeAction {
  id: number;
  title: string;
  kind?: string;
  isPreferred?: boolean;
  disabled?: string;
  diagnostics?: Monaco.editor.IMarkerData[];
  edit?: unknown;
  command?: Monaco.languages.Command;
}

export function toCodeActions(value: unknown, uri: UriMaker): { actions: Monaco.languages.CodeAction[]; cacheId: number } | null {
  const list = value as { cacheId?: number; actions?: WireCodeAction[] } | null;
  if (!list || !Array.isArray(list.actions)) return null;
  const actions = list.actions.map((a) => ({
    title: String(a.title ?? ""),
    kind: a.kind,
    isPreferred: a.isPreferred,
    disabled: a.disabled,
    diagnostics: a.diagnostics,
    edit: a.edit ? toWorkspaceEdit(a.edit, uri).edit : undefined,
    command: a.command,
  }));
  return { actions, cacheId: Number(list.cacheId ?? 0) };
}

/** The editor's markers as the host reads them: ranges, severity, text, source and code as text. */
export function toWireMarkers(markers: readonly Monaco.editor.IMarkerData[]): unknown[] {
  return markers.map((m) => ({
    startLineNumber: m.startLineNumber, startColumn: m.startColumn, endLineNumber: m.endLineNumber, endColumn: m.endColumn,
    severity: m.severity, message: m.message, source: m.source,
    code: typeof m.code === "object" && m.code ? { value: m.code.value, target: m.code.target.toString() } : m.code,
  }));
}

interface WireHintPart {
  label: string;
  tooltip?: string | Monaco.IMarkdownString;
  location?: WireLocation;
  command?: Monaco.languages.Command;
}

export function toInlayHints(value: unknown, uri: UriMaker): { hints: Monaco.languages.InlayHint[]; cacheId: number } | null {
  const list = value as { cacheId?: number; hints?: (Omit<Monaco.languages.InlayHint, "label"> & { id: number; label: string | WireHintPart[] })[] } | null;
  if (!list || !Array.isArray(list.hints)) return null;
  const hints = list.hints.map(({ id: _id, label, ...hint }) => ({
    ...hint,
    label: typeof label === "string" ? label : label.map((part) => ({ ...part, location: part.location ? { uri: uri(part.location.uri), range: part.location.range } : undefined })),
  }));
  return { hints, cacheId: Number(list.cacheId ?? 0) };
}

/** Semantic tokens cross as plain number lists; the editor takes typed arrays. */
export function toSemanticTokens(value: unknown): Monaco.languages.SemanticTokens | Monaco.languages.SemanticTokensEdits | null {
  const v = value as { resultId?: string; data?: number[]; edits?: { start: number; deleteCount: number; data?: number[] }[] } | null;
  if (!v) return null;
  if (Array.isArray(v.edits))
    return { resultId: v.resultId, edits: v.edits.map((e) => ({ start: e.start, deleteCount: e.deleteCount, data: e.data ? Uint32Array.from(e.data) : undefined })) };
  return Array.isArray(v.data) ? { resultId: v.resultId, data: Uint32Array.from(v.data) } : null;
}

export function toInlineCompletions(value: unknown): { items: Monaco.languages.InlineCompletion[]; cacheId: number } | null {
  const v = value as { cacheId?: number; items?: { insertText?: string | { snippet: string }; range?: Monaco.IRange; filterText?: string }[] } | null;
  if (!v || !Array.isArray(v.items)) return null;
  return {
    items: v.items.map((item) => ({ insertText: item.insertText ?? "", range: item.range, filterText: item.filterText })),
    cacheId: Number(v.cacheId ?? 0),
  };
}
