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
    let start = 0;
    let nl = data.indexOf("\n");
    if (this.partial) {
      if (nl < 0) {
        this.partial += data;
        this.partialDirty ||= chunkDirty;
        return;
      }
      // The unfinished line is joined to its own end only, so the chunk is not copied whole.
      let raw = this.partial + data.slice(0, nl);
      if (raw.charCodeAt(raw.length - 1) === 13) raw = raw.slice(0, -1);
      this.line(this.partialDirty || chunkDirty || raw.includes("\r") ? cleanLine(raw) : raw);
      start = nl + 1;
      nl = data.indexOf("\n", start);
    }
    let cr = data.indexOf("\r", start);
    for (; nl >= 0; nl = data.indexOf("\n", start)) {
      // The carriage return of "\r\n" is left out here rather than cut off a copy later.
      const end = nl > start && data.charCodeAt(nl - 1) === 13 ? nl - 1 : nl;
      // Any other carriage return in the line overwrites what came before it.
      const raw = data.slice(start, end);
      this.line(chunkDirty || (cr >= 0 && cr < end) ? cleanLine(raw) : raw);
      start = nl + 1;
      if (cr >= 0 && cr < start) cr = data.indexOf("\r", start);
    }
    this.partial = data.slice(start);
    this.partialDirty = chunkDirty;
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
