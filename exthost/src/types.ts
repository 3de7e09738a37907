// The value classes and enumerations of the extension API, as extensions construct them.
import { CanceledError, Token, TokenSource } from "./cancellation";
import { Emitter } from "./event";
import { Uri } from "./uri";

export { Uri };

export class Position {
  constructor(readonly line: number, readonly character: number) {
    if (line < 0 || character < 0) throw new Error("Illegal argument: line and character must not be negative");
  }
  isBefore(other: Position): boolean {
    return this.line < other.line || (this.line === other.line && this.character < other.character);
  }
  isBeforeOrEqual(other: Position): boolean {
    return this.isBefore(other) || this.isEqual(other);
  }
  isAfter(other: Position): boolean {
    return !this.isBeforeOrEqual(other);
  }
  isAfterOrEqual(other: Position): boolean {
    return !this.isBefore(other);
  }
  isEqual(other: Position): boolean {
    return this.line === other.line && this.character === other.character;
  }
  compareTo(other: Position): number {
    return this.isBefore(other) ? -1 : this.isEqual(other) ? 0 : 1;
  }
  translate(lineDelta: number | { lineDelta?: number; characterDelta?: number } = 0, characterDelta = 0): Position {
    if (typeof lineDelta === "object") return this.translate(lineDelta.lineDelta ?? 0, lineDelta.characterDelta ?? 0);
    return new Position(this.line + lineDelta, this.character + characterDelta);
  }
  with(line: number | { line?: number; character?: number } = this.line, character = this.character): Position {
    if (typeof line === "object") return new Position(line.line ?? this.line, line.character ?? this.character);
    return new Position(line, character);
  }
  static isPosition(value: unknown): value is Position {
    return value instanceof Position;
  }
}

export class Range {
  readonly start: Position;
  readonly end: Position;
  constructor(a: Position | number, b: Position | number, c?: number, d?: number) {
    const start = typeof a === "number" ? new Position(a, b as number) : a;
    const end = typeof a === "number" ? new Position(c as number, d as number) : (b as Position);
    [this.start, this.end] = start.isAfter(end) ? [end, start] : [start, end];
  }
  get isEmpty(): boolean {
    return this.start.isEqual(this.end);
  }
  get isSingleLine(): boolean {
    return this.start.line === this.end.line;
  }
  contains(value: Position | Range): boolean {
    if (value instanceof Range) return this.contains(value.start) && this.contains(value.end);
    return value.isAfterOrEqual(this.start) && value.isBeforeOrEqual(this.end);
  }
  isEqual(other: Range): boolean {
    return this.start.isEqual(other.start) && this.end.isEqual(other.end);
  }
  intersection(other: Range): Range | undefined {
    const start = this.start.isAfter(other.start) ? this.start : other.start;
    const end = this.end.isBefore(other.end) ? this.end : other.end;
    return start.isAfter(end) ? undefined : new Range(start, end);
  }
  union(other: Range): Range {
    return new Range(this.start.isBefore(other.start) ? this.start : other.start, this.end.isAfter(other.end) ? this.end : other.end);
  }
  with(start: Position | { start?: Position; end?: Position } = this.start, end: Position = this.end): Range {
    if (!(start instanceof Position)) return new Range(start.start ?? this.start, start.end ?? this.end);
    return new Range(start, end);
  }
  static isRange(value: unknown): value is Range {
    return value instanceof Range;
  }
}

export class Selection extends Range {
  readonly anchor: Position;
  readonly active: Position;
  constructor(a: Position | number, b: Position | number, c?: number, d?: number) {
    const anchor = typeof a === "number" ? new Position(a, b as number) : a;
    const active = typeof a === "number" ? new Position(c as number, d as number) : (b as Position);
    super(anchor, active);
    this.anchor = anchor;
    this.active = active;
  }
  get isReversed(): boolean {
    return this.anchor.isAfter(this.active);
  }
}

export class Disposable {
  private done = false;
  constructor(private readonly callOnDispose: () => unknown) {}
  static from(...items: { dispose(): unknown }[]): Disposable {
    return new Disposable(() => items.forEach((item) => item?.dispose()));
  }
  dispose(): void {
    if (this.done) return;
    this.done = true;
    this.callOnDispose();
  }
}

export class EventEmitter<T> extends Emitter<T> {}

export class CancellationTokenSource {
  private readonly source = new TokenSource();
  get token(): Token {
    return this.source.token;
  }
  cancel(): void {
    this.source.cancel();
  }
  dispose(): void {
    this.source.dispose();
  }
}

export class CancellationError extends CanceledError {}

export enum EndOfLine { LF = 1, CRLF = 2 }

export class SnippetString {
  constructor(public value = "") {}
  appendText(text: string): this {
    this.value += text.replace(/[$}\\]/g, "\\$&");
    return this;
  }
  appendTabstop(index = 1): this {
    this.value += `$${index}`;
    return this;
  }
  appendPlaceholder(value: string | ((s: SnippetString) => unknown), index = 1): this {
    const inner = typeof value === "function" ? (value(new SnippetString()), "") : value.replace(/[$}\\]/g, "\\$&");
    this.value += `\${${index}:${inner}}`;
    return this;
  }
  appendChoice(values: string[], index = 1): this {
    this.value += `\${${index}|${values.map((v) => v.replace(/[,|\\]/g, "\\$&")).join(",")}|}`;
    return this;
  }
  appendVariable(name: string, defaultValue: string | ((s: SnippetString) => unknown)): this {
    this.value += typeof defaultValue === "string" ? `\${${name}:${defaultValue}}` : `\${${name}}`;
    return this;
  }
}

export class TextEdit {
  newEol?: EndOfLine;
  constructor(public range: Range, public newText: string) {}
  static replace(range: Range, newText: string): TextEdit {
    return new TextEdit(range, newText);
  }
  static insert(position: Position, newText: string): TextEdit {
    return new TextEdit(new Range(position, position), newText);
  }
  static delete(range: Range): TextEdit {
    return new TextEdit(range, "");
  }
  static setEndOfLine(eol: EndOfLine): TextEdit {
    const edit = new TextEdit(new Range(0, 0, 0, 0), "");
    edit.newEol = eol;
    return edit;
  }
  static isTextEdit(value: unknown): value is TextEdit {
    return value instanceof TextEdit;
  }
}

export class SnippetTextEdit {
  constructor(public range: Range, public snippet: SnippetString) {}
  static replace(range: Range, snippet: SnippetString): SnippetTextEdit {
    return new SnippetTextEdit(range, snippet);
  }
  static insert(position: Position, snippet: SnippetString): SnippetTextEdit {
    return new SnippetTextEdit(new Range(position, position), snippet);
  }
}

export interface FileOperationOptions {
  overwrite?: boolean;
  ignoreIfExists?: boolean;
  ignoreIfNotExists?: boolean;
  recursive?: boolean;
  contents?: Uint8Array;
}

export type WorkspaceEditEntry =
  | { kind: "text"; uri: Uri; edit: TextEdit }
  | { kind: "snippet"; uri: Uri; edit: SnippetTextEdit }
  | { kind: "file"; from?: Uri; to?: Uri; options: FileOperationOptions };

export class WorkspaceEdit {
  /** Every edit in the order it was made; `entries()` is the API's view by document. */
  readonly records: WorkspaceEditEntry[] = [];
  get size(): number {
    return new Set(this.records.map((e) => (e.kind === "file" ? (e.to ?? e.from)! : e.uri).toString())).size;
  }
  replace(uri: Uri, range: Range, newText: string): void {
    this.records.push({ kind: "text", uri, edit: new TextEdit(range, newText) });
  }
  insert(uri: Uri, position: Position, newText: string): void {
    this.replace(uri, new Range(position, position), newText);
  }
  delete(uri: Uri, range: Range): void {
    this.replace(uri, range, "");
  }
  has(uri: Uri): boolean {
    return this.records.some((e) => e.kind !== "file" && e.uri.toString() === uri.toString());
  }
  set(uri: Uri, edits: readonly (TextEdit | SnippetTextEdit | [TextEdit | SnippetTextEdit, unknown])[] | null): void {
    for (let i = this.records.length - 1; i >= 0; i--) {
      const entry = this.records[i];
      if (entry.kind !== "file" && entry.uri.toString() === uri.toString()) this.records.splice(i, 1);
    }
    for (const item of edits ?? []) {
      const edit = Array.isArray(item) ? item[0] : item;
      if (edit instanceof SnippetTextEdit) this.records.push({ kind: "snippet", uri, edit });
      else this.records.push({ kind: "text", uri, edit });
    }
  }
  get(uri: Uri): TextEdit[] {
    return this.records.flatMap((e) => (e.kind === "text" && e.uri.toString() === uri.toString() ? [e.edit] : []));
  }
  entries(): [Uri, TextEdit[]][] {
    const byUri = new Map<string, [Uri, TextEdit[]]>();
    for (const e of this.records) {
      if (e.kind !== "text") continue;
      const key = e.uri.toString();
      if (!byUri.has(key)) byUri.set(key, [e.uri, []]);
      byUri.get(key)![1].push(e.edit);
    }
    return [...byUri.values()];
  }
  createFile(uri: Uri, options: FileOperationOptions = {}): void {
    this.records.push({ kind: "file", to: uri, options });
  }
  deleteFile(uri: Uri, options: FileOperationOptions = {}): void {
    this.records.push({ kind: "file", from: uri, options });
  }
  renameFile(from: Uri, to: Uri, options: FileOperationOptions = {}): void {
    this.records.push({ kind: "file", from, to, options });
  }
}

export class Location {
  range: Range;
  constructor(public uri: Uri, rangeOrPosition: Range | Position) {
    this.range = rangeOrPosition instanceof Position ? new Range(rangeOrPosition, rangeOrPosition) : rangeOrPosition;
  }
}

export enum DiagnosticSeverity { Error = 0, Warning = 1, Information = 2, Hint = 3 }
export enum DiagnosticTag { Unnecessary = 1, Deprecated = 2 }

export class DiagnosticRelatedInformation {
  constructor(public location: Location, public message: string) {}
}

export class Diagnostic {
  source?: string;
  code?: string | number | { value: string | number; target: Uri };
  relatedInformation?: DiagnosticRelatedInformation[];
  tags?: DiagnosticTag[];
  constructor(public range: Range, public message: string, public severity: DiagnosticSeverity = DiagnosticSeverity.Error) {}
}

export class MarkdownString {
  isTrusted?: boolean | { enabledCommands: string[] };
  supportThemeIcons?: boolean;
  supportHtml?: boolean;
  baseUri?: Uri;
  constructor(public value = "", supportThemeIcons = false) {
    this.supportThemeIcons = supportThemeIcons;
  }
  appendText(text: string): this {
    this.value += text.replace(/[\\`*_{}[\]()#+\-.!<>]/g, "\\$&");
    return this;
  }
  appendMarkdown(text: string): this {
    this.value += text;
    return this;
  }
  appendCodeblock(code: string, language = ""): this {
    this.value += `\n\`\`\`${language}\n${code}\n\`\`\`\n`;
    return this;
  }
}

export class Hover {
  contents: (MarkdownString | string | { language: string; value: string })[];
  constructor(contents: Hover["contents"] | Hover["contents"][number], public range?: Range) {
    this.contents = Array.isArray(contents) ? contents : [contents];
  }
}

export enum CompletionItemKind {
  Text, Method, Function, Constructor, Field, Variable, Class, Interface, Module, Property, Unit, Value, Enum,
  Keyword, Snippet, Color, File, Reference, Folder, EnumMember, Constant, Struct, Event, Operator, TypeParameter,
  User, Issue,
}
export enum CompletionItemTag { Deprecated = 1 }
export enum CompletionTriggerKind { Invoke = 0, TriggerCharacter = 1, TriggerForIncompleteCompletions = 2 }

export class CompletionItem {
  kind?: CompletionItemKind;
  tags?: CompletionItemTag[];
  detail?: string;
  documentation?: string | MarkdownString;
  sortText?: string;
  filterText?: string;
  preselect?: boolean;
  insertText?: string | SnippetString;
  range?: Range | { inserting: Range; replacing: Range };
  commitCharacters?: string[];
  keepWhitespace?: boolean;
  additionalTextEdits?: TextEdit[];
  command?: Command;
  constructor(public label: string | { label: string; detail?: string; description?: string }, kind?: CompletionItemKind) {
    this.kind = kind;
  }
}

export class CompletionList {
  constructor(public items: CompletionItem[] = [], public isIncomplete = false) {}
}

export interface Command {
  title: string;
  command: string;
  tooltip?: string;
  arguments?: unknown[];
}

export class CodeActionKind {
  static readonly Empty = new CodeActionKind("");
  static readonly QuickFix = new CodeActionKind("quickfix");
  static readonly Refactor = new CodeActionKind("refactor");
  static readonly RefactorExtract = new CodeActionKind("refactor.extract");
  static readonly RefactorInline = new CodeActionKind("refactor.inline");
  static readonly RefactorMove = new CodeActionKind("refactor.move");
  static readonly RefactorRewrite = new CodeActionKind("refactor.rewrite");
  static readonly Source = new CodeActionKind("source");
  static readonly SourceOrganizeImports = new CodeActionKind("source.organizeImports");
  static readonly SourceFixAll = new CodeActionKind("source.fixAll");
  static readonly Notebook = new CodeActionKind("notebook");
  constructor(readonly value: string) {}
  append(part: string): CodeActionKind {
    return new CodeActionKind(this.value ? `${this.value}.${part}` : part);
  }
  intersects(other: CodeActionKind): boolean {
    return this.contains(other) || other.contains(this);
  }
  contains(other: CodeActionKind): boolean {
    return this.value === "" || other.value === this.value || other.value.startsWith(this.value + ".");
  }
}
export enum CodeActionTriggerKind { Invoke = 1, Automatic = 2 }

export class CodeAction {
  edit?: WorkspaceEdit;
  diagnostics?: Diagnostic[];
  command?: Command;
  isPreferred?: boolean;
  disabled?: { reason: string };
  constructor(public title: string, public kind?: CodeActionKind) {}
}

export class CodeLens {
  constructor(public range: Range, public command?: Command) {}
  get isResolved(): boolean {
    return !!this.command;
  }
}

export enum DocumentHighlightKind { Text, Read, Write }
export class DocumentHighlight {
  constructor(public range: Range, public kind: DocumentHighlightKind = DocumentHighlightKind.Text) {}
}

export enum SymbolKind {
  File, Module, Namespace, Package, Class, Method, Property, Field, Constructor, Enum, Interface, Function,
  Variable, Constant, String, Number, Boolean, Array, Object, Key, Null, EnumMember, Struct, Event, Operator,
  TypeParameter,
}
export enum SymbolTag { Deprecated = 1 }

export class SymbolInformation {
  location: Location;
  tags?: SymbolTag[];
  constructor(public name: string, public kind: SymbolKind, containerOrRange: string | Range, locationOrUri?: Location | Uri, public containerName = "") {
    if (typeof containerOrRange === "string") {
      this.containerName = containerOrRange;
      this.location = locationOrUri as Location;
    } else {
      this.location = new Location(locationOrUri as Uri, containerOrRange);
    }
  }
}

export class DocumentSymbol {
  children: DocumentSymbol[] = [];
  tags?: SymbolTag[];
  constructor(public name: string, public detail: string, public kind: SymbolKind, public range: Range, public selectionRange: Range) {}
}

export class ParameterInformation {
  constructor(public label: string | [number, number], public documentation?: string | MarkdownString) {}
}
export class SignatureInformation {
  parameters: ParameterInformation[] = [];
  activeParameter?: number;
  constructor(public label: string, public documentation?: string | MarkdownString) {}
}
export class SignatureHelp {
  signatures: SignatureInformation[] = [];
  activeSignature = 0;
  activeParameter = 0;
}
export enum SignatureHelpTriggerKind { Invoke = 1, TriggerCharacter = 2, ContentChange = 3 }

export class DocumentLink {
  tooltip?: string;
  constructor(public range: Range, public target?: Uri) {}
}

export class Color {
  constructor(readonly red: number, readonly green: number, readonly blue: number, readonly alpha: number) {}
}
export class ColorInformation {
  constructor(public range: Range, public color: Color) {}
}
export class ColorPresentation {
  textEdit?: TextEdit;
  additionalTextEdits?: TextEdit[];
  constructor(public label: string) {}
}

export enum FoldingRangeKind { Comment = 1, Imports = 2, Region = 3 }
export class FoldingRange {
  constructor(public start: number, public end: number, public kind?: FoldingRangeKind) {}
}

export class SelectionRange {
  constructor(public range: Range, public parent?: SelectionRange) {}
}

export class SemanticTokensLegend {
  constructor(readonly tokenTypes: string[], readonly tokenModifiers: string[] = []) {}
}
export class SemanticTokens {
  constructor(readonly data: Uint32Array, readonly resultId?: string) {}
}
export class SemanticTokensEdit {
  constructor(readonly start: number, readonly deleteCount: number, readonly data?: Uint32Array) {}
}
export class SemanticTokensEdits {
  constructor(readonly edits: SemanticTokensEdit[], readonly resultId?: string) {}
}
export class SemanticTokensBuilder {
  private data: number[] = [];
  private lastLine = 0;
  private lastChar = 0;
  constructor(private readonly legend?: SemanticTokensLegend) {}
  push(a: number | Range, b: number | string, c?: number | string[], d?: number, e?: number): void {
    if (a instanceof Range) {
      const type = this.legend?.tokenTypes.indexOf(b as string) ?? -1;
      if (type < 0) throw new Error(`unknown token type ${String(b)}`);
      let modifiers = 0;
      for (const name of (c as string[] | undefined) ?? []) {
        const index = this.legend!.tokenModifiers.indexOf(name);
        if (index < 0) throw new Error(`unknown token modifier ${name}`);
        modifiers |= 1 << index;
      }
      return this.push(a.start.line, a.start.character, a.end.character - a.start.character, type, modifiers);
    }
    const line = a;
    const char = b as number;
    const deltaLine = line - this.lastLine;
    const deltaChar = deltaLine === 0 ? char - this.lastChar : char;
    this.data.push(deltaLine, deltaChar, c as number, d as number, e ?? 0);
    this.lastLine = line;
    this.lastChar = char;
  }
  build(resultId?: string): SemanticTokens {
    return new SemanticTokens(Uint32Array.from(this.data), resultId);
  }
}

export enum InlayHintKind { Type = 1, Parameter = 2 }
export class InlayHintLabelPart {
  tooltip?: string | MarkdownString;
  location?: Location;
  command?: Command;
  constructor(public value: string) {}
}
export class InlayHint {
  tooltip?: string | MarkdownString;
  textEdits?: TextEdit[];
  paddingLeft?: boolean;
  paddingRight?: boolean;
  constructor(public position: Position, public label: string | InlayHintLabelPart[], public kind?: InlayHintKind) {}
}

export class LinkedEditingRanges {
  constructor(readonly ranges: Range[], readonly wordPattern?: RegExp) {}
}

export class InlineCompletionItem {
  filterText?: string;
  command?: Command;
  constructor(public insertText: string | SnippetString, public range?: Range, command?: Command) {
    this.command = command;
  }
}
export class InlineCompletionList {
  constructor(public items: InlineCompletionItem[]) {}
}
export enum InlineCompletionTriggerKind { Invoke = 0, Automatic = 1 }

export class CallHierarchyItem {
  constructor(public kind: SymbolKind, public name: string, public detail: string, public uri: Uri, public range: Range, public selectionRange: Range) {}
}
export class TypeHierarchyItem extends CallHierarchyItem {}
export class CallHierarchyIncomingCall {
  constructor(public from: CallHierarchyItem, public fromRanges: Range[]) {}
}
export class CallHierarchyOutgoingCall {
  constructor(public to: CallHierarchyItem, public fromRanges: Range[]) {}
}

export class RelativePattern {
  baseUri: Uri;
  constructor(base: Uri | string | { uri: Uri }, public pattern: string) {
    this.baseUri = typeof base === "string" ? Uri.file(base) : base instanceof Uri ? base : base.uri;
  }
  get base(): string {
    return this.baseUri.fsPath;
  }
}

export class ThemeColor {
  constructor(readonly id: string) {}
}
export class ThemeIcon {
  static readonly File = new ThemeIcon("file");
  static readonly Folder = new ThemeIcon("folder");
  constructor(readonly id: string, readonly color?: ThemeColor) {}
}

export enum TreeItemCollapsibleState { None, Collapsed, Expanded }
export enum TreeItemCheckboxState { Unchecked = 0, Checked = 1 }
export class TreeItem {
  label?: string;
  resourceUri?: Uri;
  collapsibleState?: TreeItemCollapsibleState;
  constructor(labelOrUri: string | Uri, collapsibleState?: TreeItemCollapsibleState) {
    if (typeof labelOrUri === "string") this.label = labelOrUri;
    else this.resourceUri = labelOrUri;
    this.collapsibleState = collapsibleState;
  }
}

export enum FileType { Unknown = 0, File = 1, Directory = 2, SymbolicLink = 64 }
export enum FileChangeType { Changed = 1, Created = 2, Deleted = 3 }

export class FileSystemError extends Error {
  constructor(message: string | Uri = "", readonly code = "Unknown") {
    super(String(message));
    this.name = `${code} (FileSystemError)`;
  }
  static FileNotFound(what?: string | Uri) {
    return new FileSystemError(what ?? "file not found", "FileNotFound");
  }
  static FileExists(what?: string | Uri) {
    return new FileSystemError(what ?? "file exists", "FileExists");
  }
  static FileNotADirectory(what?: string | Uri) {
    return new FileSystemError(what ?? "not a folder", "FileNotADirectory");
  }
  static FileIsADirectory(what?: string | Uri) {
    return new FileSystemError(what ?? "is a folder", "FileIsADirectory");
  }
  static NoPermissions(what?: string | Uri) {
    return new FileSystemError(what ?? "no permissions", "NoPermissions");
  }
  static Unavailable(what?: string | Uri) {
    return new FileSystemError(what ?? "unavailable", "Unavailable");
  }
}

export enum ViewColumn { Active = -1, Beside = -2, One = 1, Two, Three, Four, Five, Six, Seven, Eight, Nine }
export enum StatusBarAlignment { Left = 1, Right = 2 }
export enum ProgressLocation { SourceControl = 1, Window = 10, Notification = 15 }
export enum ConfigurationTarget { Global = 1, Workspace = 2, WorkspaceFolder = 3 }
export enum TextEditorRevealType { Default, InCenter, InCenterIfOutsideViewport, AtTop }
export enum TextEditorSelectionChangeKind { Keyboard = 1, Mouse = 2, Command = 3 }
export enum TextEditorCursorStyle { Line = 1, Block, Underline, LineThin, BlockOutline, UnderlineThin }
export enum TextEditorLineNumbersStyle { Off, On, Relative, Interval }
export enum TextDocumentSaveReason { Manual = 1, AfterDelay = 2, FocusOut = 3 }
export enum TextDocumentChangeReason { Undo = 1, Redo = 2 }
export enum DecorationRangeBehavior { OpenOpen, ClosedClosed, OpenClosed, ClosedOpen }
export enum OverviewRulerLane { Left = 1, Center = 2, Right = 4, Full = 7 }
export enum QuickPickItemKind { Separator = -1, Default = 0 }
export enum ExtensionMode { Production = 1, Development = 2, Test = 3 }
export enum ExtensionKind { UI = 1, Workspace = 2 }
export enum UIKind { Desktop = 1, Web = 2 }
export enum LogLevel { Off, Trace, Debug, Info, Warning, Error }
export enum ColorThemeKind { Light = 1, Dark = 2, HighContrast = 3, HighContrastLight = 4 }
export enum IndentAction { None, Indent, IndentOutdent, Outdent }
export enum EnvironmentVariableMutatorType { Replace = 1, Append = 2, Prepend = 3 }

export class QuickInputButtons {
  static readonly Back = { iconPath: new ThemeIcon("arrow-left"), tooltip: "Back" };
}

export class TabInputText {
  constructor(readonly uri: Uri) {}
}
export class TabInputTextDiff {
  constructor(readonly original: Uri, readonly modified: Uri) {}
}
export class TabInputNotebook {
  constructor(readonly uri: Uri, readonly notebookType: string) {}
}
export class TabInputNotebookDiff {
  constructor(readonly original: Uri, readonly modified: Uri, readonly notebookType: string) {}
}
