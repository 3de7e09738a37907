// JSON with comments: line and block comments and trailing commas, as editors write settings files.

export type TokenKind = "string" | "punct" | "literal" | "comment" | "space";

export interface Token {
  kind: TokenKind;
  start: number;
  end: number;
}

export class JsoncSyntaxError extends SyntaxError {
  constructor(message: string, readonly offset: number) {
    super(`${message} at offset ${offset}`);
    this.name = "SyntaxError";
  }
}

/** Splits the text into tokens; every character belongs to exactly one token. */
export function tokenize(text: string): Token[] {
  const tokens: Token[] = [];
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    const start = i;
    if (c === '"') {
      i++;
      while (i < text.length && text[i] !== '"') i += text[i] === "\\" ? 2 : 1;
      if (i >= text.length) throw new JsoncSyntaxError("unterminated string", start);
      i++;
      tokens.push({ kind: "string", start, end: i });
    } else if (c === "/" && text[i + 1] === "/") {
      while (i < text.length && text[i] !== "\n") i++;
      tokens.push({ kind: "comment", start, end: i });
    } else if (c === "/" && text[i + 1] === "*") {
      const close = text.indexOf("*/", i + 2);
      if (close < 0) throw new JsoncSyntaxError("unterminated comment", start);
      i = close + 2;
      tokens.push({ kind: "comment", start, end: i });
    } else if ("{}[]:,".includes(c)) {
      i++;
      tokens.push({ kind: "punct", start, end: i });
    } else if (/\s/.test(c)) {
      while (i < text.length && /\s/.test(text[i])) i++;
      tokens.push({ kind: "space", start, end: i });
    } else {
      while (i < text.length && !/[\s{}[\]:,"/]/.test(text[i])) i++;
      if (i === start) i++;
      tokens.push({ kind: "literal", start, end: i });
    }
  }
  return tokens;
}

const significant = (t: Token) => t.kind !== "comment" && t.kind !== "space";

/** Parses JSON with comments and trailing commas; throws a SyntaxError on anything else. */
export function parseJsonc(text: string): unknown {
  const tokens = tokenize(text);
  const chars = text.split("");
  const blank = (t: Token) => {
    for (let k = t.start; k < t.end; k++) if (chars[k] !== "\n") chars[k] = " ";
  };
  // One pass: a comma is dropped when the next significant token closes its object or array.
  let comma: Token | null = null;
  for (const t of tokens) {
    if (t.kind === "comment") blank(t);
    if (!significant(t)) continue;
    const c = text[t.start];
    if (comma && t.kind === "punct" && (c === "}" || c === "]")) blank(comma);
    comma = t.kind === "punct" && c === "," ? t : null;
  }
  return JSON.parse(chars.join(""));
}
