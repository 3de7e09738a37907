import { JsoncSyntaxError, tokenize, type Token } from "../base/jsonc";

// Changes one top-level member of a JSONC object in place, so the rest of the text (comments,
// members the program does not know, their order and layout) stays exactly as the user wrote it.

interface Member {
  key: string;
  start: number; // first character of the key
  valueStart: number;
  valueEnd: number; // after the value
  comma: Token | null; // the comma that follows the value, if any
}

interface ObjectShape {
  open: Token;
  close: Token;
  members: Member[];
}

function readObject(text: string): ObjectShape | null {
  const all = tokenize(text);
  const toks = all.filter((t) => t.kind !== "comment" && t.kind !== "space");
  if (toks.length === 0) return null;
  const at = (k: number) => toks[k];
  const ch = (t: Token | undefined) => (t ? text.slice(t.start, t.end) : "");
  if (ch(at(0)) !== "{") throw new JsoncSyntaxError("the file does not hold a JSON object", at(0).start);
  const members: Member[] = [];
  let k = 1;
  const skipValue = () => {
    let depth = 0;
    do {
      const t = at(k);
      if (!t) throw new JsoncSyntaxError("unexpected end of text", text.length);
      const c = ch(t);
      if (c === "{" || c === "[") depth++;
      else if (c === "}" || c === "]") depth--;
      else if ((c === "," || c === ":") && depth === 0) throw new JsoncSyntaxError("a value is missing", t.start);
      k++;
    } while (depth > 0);
    if (depth < 0) throw new JsoncSyntaxError("unbalanced brackets", at(k - 1).start);
    return at(k - 1).end;
  };
  for (;;) {
    const t = at(k);
    if (!t) throw new JsoncSyntaxError("the object is not closed", text.length);
    if (ch(t) === "}") break;
    if (t.kind !== "string") throw new JsoncSyntaxError("a member name is expected", t.start);
    const key = JSON.parse(ch(t)) as string;
    if (ch(at(k + 1)) !== ":") throw new JsoncSyntaxError("':' is expected", at(k + 1)?.start ?? text.length);
    k += 2;
    const valueStart = at(k)?.start ?? text.length;
    const valueEnd = skipValue();
    const after = at(k);
    const comma = ch(after) === "," ? after : null;
    if (comma) k++;
    else if (ch(after) !== "}") throw new JsoncSyntaxError("',' or '}' is expected", after?.start ?? text.length);
    members.push({ key, start: t.start, valueStart, valueEnd, comma });
  }
  const close = at(k);
  if (toks.slice(k + 1).length > 0) throw new JsoncSyntaxError("text after the object", toks[k + 1].start);
  return { open: toks[0], close, members };
}

function indentOf(text: string, shape: ObjectShape): string {
  const first = shape.members[0];
  if (!first) return "  ";
  const lineStart = text.lastIndexOf("\n", first.start) + 1;
  const lead = text.slice(lineStart, first.start);
  return /^[ \t]+$/.test(lead) ? lead : "  ";
}

function valueText(value: unknown, indent: string): string {
  return JSON.stringify(value, null, 2).replace(/\n/g, `\n${indent}`);
}

/**
 * Sets (or with `value` undefined removes) the top-level member `key`. Throws a SyntaxError when the
 * text is not a JSONC object, so a file the program cannot read is never overwritten.
 */
export function setJsoncMember(text: string, key: string, value: unknown): string {
  return setMember(text, key, value, "");
}

/**
 * Sets (or removes) `key` inside the top-level object member `block` (a "[language]" scope), keeping
 * the comments inside it; the block is made when missing and removed with its last member.
 */
export function setJsoncBlockMember(text: string, block: string, key: string, value: unknown): string {
  const shape = readObject(text);
  const found = shape?.members.filter((m) => m.key === block).pop();
  const inner = found ? text.slice(found.valueStart, found.valueEnd) : null;
  if (found && inner !== null && inner.startsWith("{")) {
    const lineStart = text.lastIndexOf("\n", found.start - 1) + 1;
    const lead = text.slice(lineStart, found.start);
    const edited = setMember(inner, key, value, /^[ \t]*$/.test(lead) ? lead : "  ");
    if (readObject(edited)?.members.length === 0) return setJsoncMember(text, block, undefined);
    return text.slice(0, found.valueStart) + edited + text.slice(found.valueEnd);
  }
  if (value === undefined) return text;
  return setJsoncMember(text, block, { [key]: value });
}

// `base` is the indentation of the line the object opens on, for an object nested in another.
function setMember(text: string, key: string, value: unknown, base: string): string {
  const shape = readObject(text);
  if (!shape) {
    if (value === undefined) return text;
    return `{\n  ${JSON.stringify(key)}: ${valueText(value, "  ")}\n}\n`;
  }
  const matches = shape.members.filter((m) => m.key === key);
  if (value === undefined) {
    let out = text;
    for (const m of [...matches].reverse()) out = removeMember(out, m);
    return out;
  }
  const indent = shape.members.length > 0 ? indentOf(text, shape) : `${base}  `;
  if (matches.length > 0) {
    // The last of duplicated names is the one a reader takes; change that one.
    const m = matches[matches.length - 1];
    return text.slice(0, m.valueStart) + valueText(value, indent) + text.slice(m.valueEnd);
  }
  const entry = `${JSON.stringify(key)}: ${valueText(value, indent)}`;
  const last = shape.members[shape.members.length - 1];
  if (!last) {
    const inner = text.slice(shape.open.end, shape.close.start);
    const keep = inner.trim().length > 0 ? inner.replace(/\s+$/, "") : "";
    return `${text.slice(0, shape.open.end)}${keep}\n${indent}${entry}\n${base}${text.slice(shape.close.start)}`;
  }
  if (last.comma) {
    // A trailing comma is already there: add after it and keep the style.
    return `${text.slice(0, last.comma.end)}\n${indent}${entry},${text.slice(last.comma.end)}`;
  }
  return `${text.slice(0, last.valueEnd)},\n${indent}${entry}${text.slice(last.valueEnd)}`;
}

function removeMember(text: string, m: Member): string {
  const lineStart = text.lastIndexOf("\n", m.start - 1) + 1;
  const before = text.slice(lineStart, m.start);
  let end = m.comma ? m.comma.end : m.valueEnd;
  const start = /^[ \t]*$/.test(before) ? lineStart : m.start;
  // Take the rest of the line when only blanks follow, so no empty line is left behind.
  const rest = /^[ \t]*\r?\n/.exec(text.slice(end));
  if (rest && start === lineStart) end += rest[0].length;
  let out = text.slice(0, start) + text.slice(end);
  // A blank line now standing right before the closing brace goes too.
  const blank = /\n[ \t]*\r?\n$/.exec(out.slice(0, start));
  if (blank && /^[ \t]*\}/.test(out.slice(start))) out = out.slice(0, start - blank[0].length + 1) + out.slice(start);
  if (!m.comma) {
    // The removed member was the last: drop the comma the one before it now ends with.
    const shape = readObject(out);
    const prev = shape?.members[shape.members.length - 1];
    if (shape && prev?.comma) out = out.slice(0, prev.comma.start) + out.slice(prev.comma.end);
  }
  return out;
}
