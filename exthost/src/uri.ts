// Uri of the extension API: scheme, authority, path, query and fragment, with file paths as POSIX
// absolute paths (compared byte-exact, never lower-cased).

const URI_PATTERN = /^(([^:/?#]+?):)?(\/\/([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?/;

function decode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

// Every character but the unreserved ones and the separators of its part is percent-encoded, as
// the workbench writes file URIs ("!'()*" too), so the same path gives the same text on both sides;
// an authority keeps the ":" before its port.
function encodeCharacter(c: string): string {
  return /[!'()*]/.test(c) ? `%${c.charCodeAt(0).toString(16).toUpperCase()}` : encodeURIComponent(c);
}

function encode(text: string, keepSlash: boolean, keepColon = false): string {
  const encoded = text.replace(/[^A-Za-z0-9\-._~/]/g, (c) => (keepColon && c === ":" ? c : encodeCharacter(c)));
  return keepSlash ? encoded : encoded.replace(/\//g, "%2F");
}

export class Uri {
  private constructor(
    readonly scheme: string,
    readonly authority: string,
    readonly path: string,
    readonly query: string,
    readonly fragment: string,
  ) {}

  static parse(value: string, strict = false): Uri {
    const match = URI_PATTERN.exec(value);
    if (!match || (strict && !match[2])) throw new Error(`"${value}" is not a URI`);
    return new Uri(match[2] || "file", decode(match[4] ?? ""), decode(match[5] ?? ""), decode(match[7] ?? ""), decode(match[9] ?? ""));
  }

  static file(path: string): Uri {
    return new Uri("file", "", path.startsWith("/") ? path : "/" + path, "", "");
  }

  static from(parts: { scheme: string; authority?: string; path?: string; query?: string; fragment?: string }): Uri {
    return new Uri(parts.scheme, parts.authority ?? "", parts.path ?? "", parts.query ?? "", parts.fragment ?? "");
  }

  static joinPath(base: Uri, ...segments: string[]): Uri {
    const joined = [base.path, ...segments].join("/").replace(/\/+/g, "/");
    const parts: string[] = [];
    for (const part of joined.split("/")) {
      if (part === "..") parts.pop();
      else if (part !== ".") parts.push(part);
    }
    let path = parts.join("/");
    if (!path.startsWith("/") && base.path.startsWith("/")) path = "/" + path;
    return base.with({ path });
  }

  static isUri(value: unknown): value is Uri {
    return value instanceof Uri;
  }

  /** A URI from the wire: its text, or the `{$zuvo: "uri", value}` form the workbench passes to commands. */
  static revive(value: unknown): Uri | undefined {
    if (value instanceof Uri) return value;
    if (typeof value === "string") return Uri.parse(value);
    if (value && typeof value === "object") {
      const record = value as Record<string, unknown>;
      if (record.$zuvo === "uri" && typeof record.value === "string") return Uri.parse(record.value);
      if (typeof record.scheme === "string") return Uri.from(record as { scheme: string });
    }
    return undefined;
  }

  get fsPath(): string {
    return this.authority && this.scheme === "file" ? `//${this.authority}${this.path}` : this.path;
  }

  with(change: { scheme?: string; authority?: string | null; path?: string | null; query?: string | null; fragment?: string | null }): Uri {
    return new Uri(
      change.scheme ?? this.scheme,
      change.authority ?? this.authority,
      change.path ?? this.path,
      change.query ?? this.query,
      change.fragment ?? this.fragment,
    );
  }

  toString(skipEncoding = false): string {
    const part = (text: string, keepSlash: boolean, keepColon = false) => (skipEncoding ? text : encode(text, keepSlash, keepColon));
    let out = `${this.scheme}:`;
    if (this.authority || this.scheme === "file") out += `//${part(this.authority, false, true)}`;
    out += part(this.path, true);
    if (this.query) out += `?${part(this.query, false)}`;
    if (this.fragment) out += `#${part(this.fragment, false)}`;
    return out;
  }

  toJSON(): unknown {
    return { $mid: 1, scheme: this.scheme, authority: this.authority, path: this.path, query: this.query, fragment: this.fragment, external: this.toString() };
  }
}
