// "when" clauses of extension manifests compiled into predicates over context keys: keys, literals,
// `!`, `&&`, `||`, parentheses, `==`, `!=`, `<`, `<=`, `>`, `>=`, `=~ /re/flags`, `in` and `not in`.
// A clause that does not parse never holds.

export type Context = (key: string) => unknown;
export type When = (context: Context) => boolean;

type Token = { kind: "op"; text: string } | { kind: "word"; text: string } | { kind: "string"; text: string } | { kind: "regex"; re: RegExp };

function tokenize(clause: string): Token[] | null {
  const tokens: Token[] = [];
  let i = 0;
  while (i < clause.length) {
    const rest = clause.slice(i);
    const space = /^\s+/.exec(rest);
    if (space) {
      i += space[0].length;
      continue;
    }
    const op = /^(===|!==|==|!=|<=|>=|=~|&&|\|\||[()!<>])/.exec(rest);
    if (op) {
      tokens.push({ kind: "op", text: op[1] === "===" ? "==" : op[1] === "!==" ? "!=" : op[1] });
      i += op[1].length;
      // A regular expression follows `=~`.
      if (op[1] === "=~") {
        const lead = /^\s*/.exec(clause.slice(i))![0].length;
        const re = /^\/((?:\\.|[^\\/])*)\/([a-z]*)/.exec(clause.slice(i + lead));
        if (!re) return null;
        try {
          tokens.push({ kind: "regex", re: new RegExp(re[1], re[2]) });
        } catch {
          return null;
        }
        i += lead + re[0].length;
      }
      continue;
    }
    const quoted = /^'([^']*)'/.exec(rest);
    if (quoted) {
      tokens.push({ kind: "string", text: quoted[1] });
      i += quoted[0].length;
      continue;
    }
    const word = /^[^\s()!<>=&|']+/.exec(rest);
    if (!word) return null;
    tokens.push({ kind: "word", text: word[0] });
    i += word[0].length;
  }
  return tokens;
}

function literal(text: string): unknown {
  if (text === "true") return true;
  if (text === "false") return false;
  if (/^-?\d+(\.\d+)?$/.test(text)) return Number(text);
  return text;
}

/** Compiles a clause; an empty or missing clause always holds. */
export function compileWhen(clause: string | undefined | null): When {
  if (clause === undefined || clause === null || clause.trim() === "") return () => true;
  const tokens = tokenize(clause);
  if (!tokens) return () => false;
  let at = 0;
  const peek = () => tokens[at];
  const isOp = (text: string) => peek()?.kind === "op" && (peek() as { text: string }).text === text;
  const isWord = (text: string) => peek()?.kind === "word" && (peek() as { text: string }).text === text;
  const fail = (): never => {
    throw new SyntaxError(clause);
  };

  const value = (): ((c: Context) => unknown) => {
    const token = tokens[at++] ?? fail();
    if (token.kind === "string") return () => token.text;
    if (token.kind === "word") return () => literal(token.text);
    return fail();
  };

  const primary = (): When => {
    if (isOp("!")) {
      at++;
      const inner = primary();
      return (c) => !inner(c);
    }
    if (isOp("(")) {
      at++;
      const inner = or();
      if (!isOp(")")) fail();
      at++;
      return inner;
    }
    const token = tokens[at++] ?? fail();
    if (token.kind !== "word" && token.kind !== "string") return fail();
    const key = token.text;
    if (token.kind === "word" && key === "true") return () => true;
    if (token.kind === "word" && key === "false") return () => false;
    // A quoted text on the left is a value, as in `'x' in list`.
    const read = token.kind === "string" ? () => key : (c: Context) => c(key);
    if (isOp("==") || isOp("!=")) {
      const negate = (tokens[at++] as { text: string }).text === "!=";
      const right = value();
      // Values compare as text, so `count == 2` holds for the number 2 and the text "2".
      return (c) => (String(read(c)) === String(right(c))) !== negate;
    }
    for (const [op, test] of [["<", (a: number, b: number) => a < b], ["<=", (a: number, b: number) => a <= b], [">", (a: number, b: number) => a > b], [">=", (a: number, b: number) => a >= b]] as const) {
      if (isOp(op)) {
        at++;
        const right = value();
        return (c) => test(Number(read(c)), Number(right(c)));
      }
    }
    if (isOp("=~")) {
      at++;
      const token = tokens[at++];
      if (token?.kind !== "regex") return fail();
      return (c) => {
        const v = read(c);
        return typeof v === "string" && token.re.test(v);
      };
    }
    const membership = (negate: boolean) => {
      const list = tokens[at++];
      if (list?.kind !== "word" && list?.kind !== "string") return fail();
      return (c: Context) => {
        const container = c(list.text);
        const item = read(c);
        const found = Array.isArray(container) ? container.includes(item) : container !== null && typeof container === "object" ? Object.hasOwn(container, String(item)) : false;
        return found !== negate;
      };
    };
    if (isWord("in")) {
      at++;
      return membership(false);
    }
    if (isWord("not") && tokens[at + 1]?.kind === "word" && (tokens[at + 1] as { text: string }).text === "in") {
      at += 2;
      return membership(true);
    }
    return (c) => Boolean(read(c));
  };

  const and = (): When => {
    let left = primary();
    while (isOp("&&")) {
      at++;
      const l = left;
      const r = primary();
      left = (c) => l(c) && r(c);
    }
    return left;
  };

  function or(): When {
    let left = and();
    while (isOp("||")) {
      at++;
      const l = left;
      const r = and();
      left = (c) => l(c) || r(c);
    }
    return left;
  }

  try {
    const compiled = or();
    if (at !== tokens.length) return () => false;
    return compiled;
  } catch {
    return () => false;
  }
}
