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

export class LineSplitter {
  private partial = "";

  constructor(private readonly line: (text: string) => void) {}

  push(data: string): void {
    const text = this.partial ? this.partial + data : data;
    let start = 0;
    for (let nl = text.indexOf("\n"); nl >= 0; nl = text.indexOf("\n", start)) {
      this.line(cleanLine(text.slice(start, nl)));
      start = nl + 1;
    }
    this.partial = text.slice(start);
  }

  /** The last line, which ended without a line feed. */
  end(): void {
    if (this.partial) this.line(cleanLine(this.partial));
    this.partial = "";
  }
}

export const CURSOR_QUERY = "\x1b[6n";
export const CURSOR_ANSWER = "\x1b[1;1R";
