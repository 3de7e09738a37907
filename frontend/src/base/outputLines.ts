// A terminal's output as the lines a matcher reads: split at line feeds, a carriage return
// overwriting what came before it, terminal escape sequences and control characters removed.

// CSI, OSC (ended by BEL or ST), and two-character escapes.
const ESCAPES = /\x1b\[[0-?]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b[@-Z\\-_]|\x1b[()][0-9A-Za-z]/g;
const CONTROLS = /[\x00-\x08\x0b-\x1f\x7f]/g;

export function cleanLine(raw: string): string {
  const text = raw.endsWith("\r") ? raw.slice(0, -1) : raw;
  const overwritten = text.slice(text.lastIndexOf("\r") + 1);
  return overwritten.replace(ESCAPES, "").replace(CONTROLS, "");
}

// What makes a line need cleaning: a control character other than tab or line feed, a carriage
// return included unless a line feed follows it. Matched as the clean run before it, from a sticky
// start: V8 runs that loop faster than it searches for the first dirty character.
const CLEAN_RUN = String.raw`[\t\n -~\x80-\uffff]*(?:\r\n[\t\n -~\x80-\uffff]*)*`;

export class LineSplitter {
  private partial = "";
  /** Whether the unfinished line holds dirt other than a carriage return at its end. */
  private partialDirty = false;
  /** Runs over a chunk's clean text from its lastIndex: a clean chunk is scanned once, not line by line. */
  private readonly cleanRun = new RegExp(CLEAN_RUN, "y");

  constructor(private readonly line: (text: string) => void) {}

  /** Where the first dirt at or after `from` is, or the chunk's length when there is none. */
  private dirtFrom(data: string, from: number): number {
    this.cleanRun.lastIndex = from;
    this.cleanRun.test(data);
    return this.cleanRun.lastIndex;
  }

  push(data: string): void {
    let dirt = this.dirtFrom(data, 0);
    let start = 0;
    let nl = data.indexOf("\n");
    if (this.partial) {
      if (nl < 0) {
        this.partial += data;
        this.partialDirty ||= this.dirtyTail(data, dirt);
        return;
      }
      // The unfinished line is joined to its own end only, so the chunk is not copied whole.
      let raw = this.partial + data.slice(0, nl);
      if (raw.charCodeAt(raw.length - 1) === 13) raw = raw.slice(0, -1);
      // A carriage return that ended the earlier chunk overwrites, unless this one begins with its line feed.
      this.line(this.partialDirty || dirt < nl || raw.includes("\r") ? cleanLine(raw) : raw);
      start = nl + 1;
      if (dirt < start) dirt = this.dirtFrom(data, start);
      nl = data.indexOf("\n", start);
    }
    for (; nl >= 0; nl = data.indexOf("\n", start)) {
      // The carriage return of "\r\n" is left out here rather than cut off a copy later.
      const end = nl > start && data.charCodeAt(nl - 1) === 13 ? nl - 1 : nl;
      const raw = data.slice(start, end);
      this.line(dirt < end ? cleanLine(raw) : raw);
      start = nl + 1;
      if (dirt < start) dirt = this.dirtFrom(data, start);
    }
    this.partial = data.slice(start);
    this.partialDirty = this.dirtyTail(data, dirt);
  }

  /** Whether the chunk's unfinished line is dirty: a carriage return ending the chunk is judged once the line ends. */
  private dirtyTail(data: string, dirt: number): boolean {
    return dirt < data.length - 1 || (dirt === data.length - 1 && data.charCodeAt(dirt) !== 13);
  }

  /** The last line, which ended without a line feed. */
  end(): void {
    if (this.partial) this.line(cleanLine(this.partial));
    this.partial = "";
    this.partialDirty = false;
  }
}

export const CURSOR_QUERY = "\x1b[6n";
export const CURSOR_ANSWER = "\x1b[1;1R";
