// Values between the wire (one-based lines and columns, the editor's shapes) and the API's types.
import type { WirePosition, WireRange, WireSelection } from "./protocol";
import {
  Command, Diagnostic, DiagnosticRelatedInformation, DiagnosticSeverity, DiagnosticTag, Location, MarkdownString,
  Position, Range, Selection, SnippetString, SnippetTextEdit, TextEdit, Uri, WorkspaceEdit,
} from "./types";
import type { CommandRefs } from "./commandRefs";

export function fromWirePosition(p: WirePosition): Position {
  return new Position(Math.max(0, p.lineNumber - 1), Math.max(0, p.column - 1));
}

export function toWirePosition(p: Position): WirePosition {
  return { lineNumber: p.line + 1, column: p.character + 1 };
}

export function fromWireRange(r: WireRange): Range {
  return new Range(Math.max(0, r.startLineNumber - 1), Math.max(0, r.startColumn - 1), Math.max(0, r.endLineNumber - 1), Math.max(0, r.endColumn - 1));
}

export function toWireRange(r: Range): WireRange {
  return { startLineNumber: r.start.line + 1, startColumn: r.start.character + 1, endLineNumber: r.end.line + 1, endColumn: r.end.character + 1 };
}

export function fromWireSelection(s: WireSelection): Selection {
  return new Selection(s.selectionStartLineNumber - 1, s.selectionStartColumn - 1, s.positionLineNumber - 1, s.positionColumn - 1);
}

export function toWireSelection(s: Selection): WireSelection {
  return {
    selectionStartLineNumber: s.anchor.line + 1,
    selectionStartColumn: s.anchor.character + 1,
    positionLineNumber: s.active.line + 1,
    positionColumn: s.active.character + 1,
  };
}

export interface WireMarkdown {
  value: string;
  isTrusted?: boolean;
  supportThemeIcons?: boolean;
  supportHtml?: boolean;
}

export function toMarkdown(value: string | MarkdownString | { language: string; value: string } | undefined): WireMarkdown | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value === "string") return { value };
  if (value instanceof MarkdownString || !("language" in value)) {
    const md = value as MarkdownString;
    return { value: md.value, isTrusted: md.isTrusted === true, supportThemeIcons: md.supportThemeIcons, supportHtml: md.supportHtml };
  }
  return { value: "```" + value.language + "\n" + value.value + "\n```" };
}

/** Documentation that may stay plain text stays a string; Markdown becomes `{value}`. */
export function toDocumentation(value: string | MarkdownString | undefined): string | WireMarkdown | undefined {
  return typeof value === "string" || value === undefined ? value : toMarkdown(value);
}

export interface WireCommand {
  id: string;
  title: string;
  tooltip?: string;
  arguments: [string, number];
}

/** The editor command that runs a host command by reference. */
export const RUN_BY_REF = "_zuvo.exthost.command";

export function toWireCommand(command: Command | undefined, refs: CommandRefs): WireCommand | undefined {
  if (!command || typeof command.command !== "string") return undefined;
  return { id: RUN_BY_REF, title: command.title ?? "", tooltip: command.tooltip, arguments: [command.command, refs.add(command)] };
}

export interface WireTextEdit {
  range: WireRange;
  text: string;
  eol?: 1 | 2;
}

export function toWireTextEdit(edit: TextEdit): WireTextEdit {
  const wire: WireTextEdit = { range: toWireRange(edit.range), text: edit.newText };
  if (edit.newEol) wire.eol = edit.newEol === 2 ? 1 : 2;
  return wire;
}

export type WireWorkspaceEditEntry =
  | { kind: "text"; uri: string; edit: WireTextEdit }
  | { kind: "snippet"; uri: string; range: WireRange; snippet: string }
  | { kind: "file"; oldUri?: string; newUri?: string; options: { overwrite?: boolean; ignoreIfExists?: boolean; ignoreIfNotExists?: boolean; recursive?: boolean }; written?: boolean };

export interface WireWorkspaceEdit {
  edits: WireWorkspaceEditEntry[];
}

export function toWireWorkspaceEdit(edit: WorkspaceEdit): WireWorkspaceEdit {
  return {
    edits: edit.records.map((entry): WireWorkspaceEditEntry => {
      if (entry.kind === "text") return { kind: "text", uri: entry.uri.toString(), edit: toWireTextEdit(entry.edit) };
      if (entry.kind === "snippet")
        return { kind: "snippet", uri: entry.uri.toString(), range: toWireRange(entry.edit.range), snippet: entry.edit.snippet.value };
      const { overwrite, ignoreIfExists, ignoreIfNotExists, recursive } = entry.options;
      return { kind: "file", oldUri: entry.from?.toString(), newUri: entry.to?.toString(), options: { overwrite, ignoreIfExists, ignoreIfNotExists, recursive } };
    }),
  };
}

export function fromWireWorkspaceEdit(wire: WireWorkspaceEdit): WorkspaceEdit {
  const edit = new WorkspaceEdit();
  for (const entry of wire?.edits ?? []) {
    if (entry.kind === "text") edit.replace(Uri.parse(entry.uri), fromWireRange(entry.edit.range), entry.edit.text);
    else if (entry.kind === "snippet") edit.set(Uri.parse(entry.uri), [new SnippetTextEdit(fromWireRange(entry.range), new SnippetString(entry.snippet))]);
    else if (entry.oldUri && entry.newUri) edit.renameFile(Uri.parse(entry.oldUri), Uri.parse(entry.newUri), entry.options);
    else if (entry.newUri) edit.createFile(Uri.parse(entry.newUri), entry.options);
    else if (entry.oldUri) edit.deleteFile(Uri.parse(entry.oldUri), entry.options);
  }
  return edit;
}

// The editor's marker severities: hint 1, info 2, warning 4, error 8.
const TO_MARKER_SEVERITY: Record<DiagnosticSeverity, number> = { 0: 8, 1: 4, 2: 2, 3: 1 };

export interface WireMarker extends WireRange {
  severity: number;
  message: string;
  source?: string;
  code?: string | { value: string; target: string };
  tags?: number[];
  relatedInformation?: (WireRange & { resource: string; message: string })[];
}

export function toMarker(d: Diagnostic): WireMarker {
  const marker: WireMarker = { ...toWireRange(d.range), severity: TO_MARKER_SEVERITY[d.severity] ?? 8, message: d.message };
  if (d.source) marker.source = d.source;
  if (d.code !== undefined && d.code !== null)
    marker.code = typeof d.code === "object" ? { value: String(d.code.value), target: d.code.target.toString() } : String(d.code);
  if (d.tags?.length) marker.tags = d.tags.filter((t) => t === DiagnosticTag.Unnecessary || t === DiagnosticTag.Deprecated);
  if (d.relatedInformation?.length)
    marker.relatedInformation = d.relatedInformation.map((r) => ({ resource: r.location.uri.toString(), message: r.message, ...toWireRange(r.location.range) }));
  return marker;
}

export function fromMarker(m: WireMarker): Diagnostic {
  const severity = m.severity >= 8 ? DiagnosticSeverity.Error : m.severity >= 4 ? DiagnosticSeverity.Warning : m.severity >= 2 ? DiagnosticSeverity.Information : DiagnosticSeverity.Hint;
  const d = new Diagnostic(fromWireRange(m), m.message, severity);
  if (m.source) d.source = m.source;
  if (typeof m.code === "string") d.code = m.code;
  else if (m.code) d.code = { value: m.code.value, target: Uri.parse(m.code.target) };
  if (m.tags) d.tags = m.tags;
  if (m.relatedInformation)
    d.relatedInformation = m.relatedInformation.map((r) => new DiagnosticRelatedInformation(new Location(Uri.parse(r.resource), fromWireRange(r)), r.message));
  return d;
}
