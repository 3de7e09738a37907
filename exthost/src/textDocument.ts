// A mirrored document: the text as lines, kept in step with the workbench's changes.
import { EndOfLine, Position, Range, Uri } from "./types";
import type { WireContentChange, WireDocument } from "./protocol";
import { fromWireRange } from "./convert";

const DEFAULT_WORD = /(-?\d*\.\d\w*)|([^`~!@#$%^&*()\-=+[{\]}\\|;:'",.<>/?\s]+)/g;

export class MirroredDocument {
  uri: Uri;
  languageId: string;
  version: number;
  isDirty: boolean;
  isClosed = false;
  encoding: string;
  private lines: string[];
  private eolText: "\r\n" | "\n";
  private offsets: number[] | null = null;

  constructor(wire: WireDocument) {
    this.uri = Uri.parse(wire.uri);
    this.languageId = wire.languageId;
    this.version = wire.versionId;
    this.isDirty = wire.isDirty;
    this.encoding = wire.encoding ?? "utf8";
    this.lines = wire.lines.length ? [...wire.lines] : [""];
    this.eolText = wire.eol === "\r\n" ? "\r\n" : "\n";
  }

  get fileName(): string {
    return this.uri.fsPath;
  }
  get isUntitled(): boolean {
    return this.uri.scheme === "untitled";
  }
  get eol(): EndOfLine {
    return this.eolText === "\r\n" ? EndOfLine.CRLF : EndOfLine.LF;
  }
  get lineCount(): number {
    return this.lines.length;
  }
  set eolMarker(value: "\r\n" | "\n") {
    this.eolText = value;
    this.offsets = null;
  }

  /** Applies the workbench's changes, each against the text the previous one left. */
  applyChanges(changes: WireContentChange[]): void {
    for (const change of changes) {
      const range = this.validateRange(fromWireRange(change.range));
      const before = this.lines[range.start.line].slice(0, range.start.character);
      const after = this.lines[range.end.line].slice(range.end.character);
      const inserted = (before + change.text + after).split(/\r\n|\r|\n/);
      this.lines.splice(range.start.line, range.end.line - range.start.line + 1, ...inserted);
    }
    this.offsets = null;
  }

  getText(range?: Range): string {
    if (!range) return this.lines.join(this.eolText);
    const r = this.validateRange(range);
    if (r.isSingleLine) return this.lines[r.start.line].slice(r.start.character, r.end.character);
    const parts = [this.lines[r.start.line].slice(r.start.character)];
    for (let line = r.start.line + 1; line < r.end.line; line++) parts.push(this.lines[line]);
    parts.push(this.lines[r.end.line].slice(0, r.end.character));
    return parts.join(this.eolText);
  }

  lineAt(lineOrPosition: number | Position) {
    const line = typeof lineOrPosition === "number" ? lineOrPosition : lineOrPosition.line;
    if (line < 0 || line >= this.lines.length) throw new Error(`Illegal value for line: ${line}`);
    const text = this.lines[line];
    const firstNonWhitespaceCharacterIndex = /^\s*/.exec(text)![0].length;
    return {
      lineNumber: line,
      text,
      range: new Range(line, 0, line, text.length),
      rangeIncludingLineBreak: line < this.lines.length - 1 ? new Range(line, 0, line + 1, 0) : new Range(line, 0, line, text.length),
      firstNonWhitespaceCharacterIndex,
      isEmptyOrWhitespace: firstNonWhitespaceCharacterIndex === text.length,
    };
  }

  private lineOffsets(): number[] {
    if (!this.offsets) {
      this.offsets = [];
      let offset = 0;
      for (const line of this.lines) {
        this.offsets.push(offset);
        offset += line.length + this.eolText.length;
      }
    }
    return this.offsets;
  }

  offsetAt(position: Position): number {
    const p = this.validatePosition(position);
    return this.lineOffsets()[p.line] + p.character;
  }

  positionAt(offset: number): Position {
    const offsets = this.lineOffsets();
    const clamped = Math.max(0, Math.min(offset, offsets[offsets.length - 1] + this.lines[this.lines.length - 1].length));
    let low = 0;
    let high = offsets.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (offsets[mid] <= clamped) low = mid;
      else high = mid - 1;
    }
    return new Position(low, Math.min(clamped - offsets[low], this.lines[low].length));
  }

  validatePosition(position: Position): Position {
    if (position.line < 0) return new Position(0, 0);
    if (position.line >= this.lines.length) {
      const last = this.lines.length - 1;
      return new Position(last, this.lines[last].length);
    }
    return new Position(position.line, Math.min(Math.max(position.character, 0), this.lines[position.line].length));
  }

  validateRange(range: Range): Range {
    return new Range(this.validatePosition(range.start), this.validatePosition(range.end));
  }

  getWordRangeAtPosition(position: Position, pattern?: RegExp): Range | undefined {
    const p = this.validatePosition(position);
    const text = this.lines[p.line];
    const regex = new RegExp((pattern ?? DEFAULT_WORD).source, (pattern?.flags ?? "g").replace("g", "") + "g");
    for (let match = regex.exec(text); match; match = regex.exec(text)) {
      if (match[0].length === 0) {
        regex.lastIndex++;
        continue;
      }
      const end = match.index + match[0].length;
      if (match.index <= p.character && p.character <= end) return new Range(p.line, match.index, p.line, end);
    }
    return undefined;
  }

  /** The object extensions see; it reads this record's current state. */
  readonly api: Record<string, unknown> = (() => {
    const doc = this;
    return {
      get uri() { return doc.uri; },
      get fileName() { return doc.fileName; },
      get isUntitled() { return doc.isUntitled; },
      get languageId() { return doc.languageId; },
      get encoding() { return doc.encoding; },
      get version() { return doc.version; },
      get isDirty() { return doc.isDirty; },
      get isClosed() { return doc.isClosed; },
      get eol() { return doc.eol; },
      get lineCount() { return doc.lineCount; },
      save: () => this.save(),
      lineAt: (line: number | Position) => doc.lineAt(line),
      offsetAt: (p: Position) => doc.offsetAt(p),
      positionAt: (o: number) => doc.positionAt(o),
      getText: (r?: Range) => doc.getText(r),
      getWordRangeAtPosition: (p: Position, re?: RegExp) => doc.getWordRangeAtPosition(p, re),
      validateRange: (r: Range) => doc.validateRange(r),
      validatePosition: (p: Position) => doc.validatePosition(p),
    };
  })();

  save: () => Promise<boolean> = async () => false;
}
