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

// A line that cleaning leaves as it is: no control character but the tab. Matched as a run from the
// start, which V8 runs faster than a search for the first control character.
const CLEAN = /^[\t -~\x80-\uffff]*$/;

/** The line as a matcher reads it: `cleanLine` of it, without a copy when there is nothing to clean. */
export function readableLine(raw: string): string {
  return CLEAN.test(raw) ? raw : cleanLine(raw);
}

/**
 * Cuts output chunks into raw lines at line feeds, the carriage return before a line feed left out.
 * Lines are not cleaned here: a reader cleans only those it reads, with `readableLine`, and cleaning
 * only takes characters away, so a line that lacks what a reader looks for lacks it once cleaned too.
 */
export class LineSplitter {
  private partial = "";

  constructor(private readonly line: (raw: string) => void) {}

  push(data: string): void {
    let start = 0;
    let nl = data.indexOf("\n");
    if (this.partial) {
      if (nl < 0) {
        this.partial += data;
        return;
      }
      // The unfinished line is joined to its own end only, so the chunk is not copied whole.
      const raw = this.partial + data.slice(0, nl);
      this.line(raw.charCodeAt(raw.length - 1) === 13 ? raw.slice(0, -1) : raw);
      start = nl + 1;
      nl = data.indexOf("\n", start);
    }
    for (; nl >= 0; nl = data.indexOf("\n", start)) {
      // The carriage return of "\r\n" is left out here rather than cut off a copy later.
      const end = nl > start && data.charCodeAt(nl - 1) === 13 ? nl - 1 : nl;
      this.line(data.slice(start, end));
      start = nl + 1;
    }
    this.partial = data.slice(start);
  }

  /** The last line, which ended without a line feed. */
  end(): void {
    if (this.partial) this.line(this.partial);
    this.partial = "";
  }
}

export const CURSOR_QUERY = "\x1b[6n";
export const CURSOR_ANSWER = "\x1b[1;1R";
