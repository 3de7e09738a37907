// Content-Length framing of the host connection: a header section of text lines, an empty line,
// then exactly the announced number of body bytes (one UTF-8 JSON text).

export const MAX_BODY_BYTES = 64 * 1024 * 1024;
// A peer that never ends a line, or sends header lines without end, cannot grow memory without bound.
export const MAX_HEADER_LINE_BYTES = 8 * 1024;
export const MAX_HEADER_LINES = 64;

const utf8 = new TextDecoder("utf-8", { fatal: true });

export function frameMessage(body: string): Buffer {
  const bytes = Buffer.from(body, "utf8");
  return Buffer.concat([Buffer.from(`Content-Length: ${bytes.length}\r\n\r\n`, "ascii"), bytes]);
}

export class FramingError extends Error {}

/** Reads frames from chunks as they arrive; `push` answers the bodies completed by the chunk. */
export class FrameReader {
  private chunks: Buffer[] = [];
  private buffered = 0;
  private length: number | null = null;
  private headerLines = 0;
  private inBody = false;

  push(chunk: Buffer): string[] {
    this.chunks.push(chunk);
    this.buffered += chunk.length;
    const bodies: string[] = [];
    for (;;) {
      const body = this.next();
      if (body === undefined) return bodies;
      bodies.push(body);
    }
  }

  private next(): string | undefined {
    while (!this.inBody) {
      const line = this.takeLine();
      if (line === undefined) return undefined;
      if (line === "") {
        if (this.length !== null) this.inBody = true;
        continue;
      }
      if (++this.headerLines > MAX_HEADER_LINES) throw new FramingError("too many header lines");
      const colon = line.indexOf(":");
      if (colon < 0) continue;
      if (line.slice(0, colon).trim().toLowerCase() !== "content-length") continue;
      const value = line.slice(colon + 1).trim();
      this.length = /^\+?\d+$/.test(value) && Number(value) <= Number.MAX_SAFE_INTEGER ? Number(value) : null;
      if (this.length !== null && this.length > MAX_BODY_BYTES) throw new FramingError("message too large");
    }
    const length = this.length as number;
    if (this.buffered < length) return undefined;
    const body = this.take(length);
    this.inBody = false;
    this.length = null;
    this.headerLines = 0;
    try {
      return utf8.decode(body);
    } catch {
      throw new FramingError("the message is not valid UTF-8");
    }
  }

  private takeLine(): string | undefined {
    const all = this.flatten();
    const end = all.indexOf(0x0a);
    if (end < 0) {
      if (all.length > MAX_HEADER_LINE_BYTES) throw new FramingError("header line too long");
      return undefined;
    }
    if (end > MAX_HEADER_LINE_BYTES) throw new FramingError("header line too long");
    const raw = this.take(end + 1);
    let text: string;
    try {
      text = utf8.decode(raw);
    } catch {
      throw new FramingError("a header line is not valid UTF-8");
    }
    return text.replace(/[\r\n]+$/, "");
  }

  private flatten(): Buffer {
    if (this.chunks.length > 1) this.chunks = [Buffer.concat(this.chunks)];
    return this.chunks[0] ?? Buffer.alloc(0);
  }

  private take(count: number): Buffer {
    const all = this.flatten();
    const taken = all.subarray(0, count);
    const rest = all.subarray(count);
    this.chunks = rest.length > 0 ? [rest] : [];
    this.buffered = rest.length;
    return taken;
  }
}
