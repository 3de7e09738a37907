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

// A control character other than tab, line feed or carriage return: a chunk holding one has its
// lines cleaned. Written as what it is not, which V8 scans about twice as fast as the range list.
// A carriage return is looked for per line, since nearly every line ends with one.
const CONTROL = /[^\t\n\r -~\x80-\uffff]/;

export class LineSplitter {
  private partial = "";
  /** Whether the unfinished line came from a chunk with control characters. */
  private partialDirty = false;

  constructor(private readonly line: (text: string) => void) {}

  push(data: string): void {
    const chunkDirty = CONTROL.test(data);
    const text = this.partial ? this.partial + data : data;
    let dirty = this.partialDirty || chunkDirty;
    let start = 0;
    let cr = text.indexOf("\r");
    for (let nl = text.indexOf("\n"); nl >= 0; nl = text.indexOf("\n", start)) {
      // The carriage return of "\r\n" is left out here rather than cut off a copy later.
      const end = nl > start && text.charCodeAt(nl - 1) === 13 ? nl - 1 : nl;
      // Any other carriage return in the line overwrites what came before it.
      const overwrites = cr >= 0 && cr < end;
      const raw = text.slice(start, end);
      this.line(dirty || overwrites ? cleanLine(raw) : raw);
      dirty = chunkDirty;
      start = nl + 1;
      if (cr >= 0 && cr < start) cr = text.indexOf("\r", start);
    }
    this.partial = text.slice(start);
    this.partialDirty = dirty;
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
