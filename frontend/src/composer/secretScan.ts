// Likely secrets in a conversation export: the same ten patterns, widenings, Unicode boundary rules
// and match view as the memory's redaction in the back end (both are checked against one table of
// cases). Each secret becomes "[REDACTED: {label}]" after the part of the match that names it.
import { secretMatchView } from "./secretMatchView";

const WS = "\\t\\n\\u000B\\f\\r \\u0085\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000";

type End = "anywhere" | "word" | "key";

interface Pattern {
  label: string;
  regex: RegExp;
  boundaryBefore: boolean;
  end: End;
}

// Patterns 7 and 9 are case-insensitive as a whole: their other parts already take either case.
const PATTERNS: Pattern[] = [
  { label: "Anthropic key", regex: /sk-ant-[A-Za-z0-9_-]{20,}/gu, boundaryBefore: true, end: "anywhere" },
  { label: "OpenAI-style key", regex: /sk-(?:proj-)?[A-Za-z0-9_-]{20,}/gu, boundaryBefore: true, end: "anywhere" },
  { label: "GitHub token", regex: /(?:gh[pousr]|github_pat)_[A-Za-z0-9_]{20,}/gu, boundaryBefore: true, end: "anywhere" },
  { label: "AWS access key", regex: /AKIA[A-Z0-9]{16}/gu, boundaryBefore: true, end: "word" },
  { label: "Google API key", regex: /AIza[A-Za-z0-9_-]{35}/gu, boundaryBefore: true, end: "key" },
  { label: "Slack token", regex: /xox[baprs]-[A-Za-z0-9-]{10,}/gu, boundaryBefore: true, end: "anywhere" },
  { label: "Bearer token", regex: new RegExp(`(bearer[${WS}]+)[A-Za-z0-9._~+/-]{20,}=*`, "giu"), boundaryBefore: true, end: "anywhere" },
  // A block whose END line was cut off runs to the end of the text.
  {
    label: "Private key",
    regex: /-----BEGIN [A-Z ]*PRIVATE KEY-----[\s\S]*?(?:-----END [A-Z ]*PRIVATE KEY-----|$(?![\s\S]))/gu,
    boundaryBefore: false,
    end: "anywhere",
  },
  {
    label: "Assigned secret",
    regex: new RegExp(
      `((?:[A-Za-z0-9_][A-Za-z0-9_.-]*?)?(?:api[_-]?key|secret|token|password|passwd)(?:[_.-][A-Za-z0-9]+)*["']?[${WS}]*[:=][${WS}]*["']?)[^${WS}'"]{8,}`,
      "giu",
    ),
    boundaryBefore: true,
    end: "anywhere",
  },
  // The password of an address's user part; scheme, user and host stay.
  {
    label: "Address password",
    regex: new RegExp(`([A-Za-z][A-Za-z0-9+.-]*://[^/?#@:${WS}]*:)([^/?#@${WS}]+)@`, "gu"),
    boundaryBefore: true,
    end: "anywhere",
  },
];

const WORD = /[\p{L}\p{M}\p{Nd}\p{Nl}\p{Pc}\u200C\u200D]/u;
const KEY_CHAR = /[A-Za-z0-9_-]/;
const MARKER = "[REDACTED";

function charBefore(text: string, offset: number): string | undefined {
  if (offset <= 0) return undefined;
  const code = text.codePointAt(offset - 1)!;
  // The low half of a pair: step back to its start.
  if (code >= 0xdc00 && code <= 0xdfff && offset >= 2) return String.fromCodePoint(text.codePointAt(offset - 2)!);
  return String.fromCodePoint(code);
}

function charAt(text: string, offset: number): string | undefined {
  return offset < text.length ? String.fromCodePoint(text.codePointAt(offset)!) : undefined;
}

const isWord = (c: string | undefined) => c !== undefined && WORD.test(c);

function boundariesHold(pattern: Pattern, text: string, start: number, end: number): boolean {
  if (pattern.boundaryBefore && isWord(charBefore(text, start)) === isWord(charAt(text, start))) return false;
  if (pattern.end === "anywhere") return true;
  const last = charBefore(text, end);
  const next = charAt(text, end);
  if (isWord(last) !== isWord(next)) return true;
  return pattern.end === "key" && last === "-" && !(next !== undefined && KEY_CHAR.test(next)) && !isWord(next);
}

export interface SecretScan {
  text: string;
  /** Secrets found by label, labels in code-point order. */
  counts: Record<string, number>;
}

// One pattern over the whole text: non-overlapping matches from left to right, found in the text's
// match view and replaced in the text as written. The kept prefix is group 1; the secret is group 2
// where the pattern has one, else the rest of the match.
function redactWith(pattern: Pattern, input: string, counts: Record<string, number>): string {
  const view = secretMatchView(input);
  const seen = view.text;
  const regex = pattern.regex;
  let out = "";
  let copied = 0;
  let replaced = false;
  let pos = 0;
  while (pos < seen.length) {
    regex.lastIndex = pos;
    const found = regex.exec(seen);
    if (!found) break;
    const start = found.index;
    const end = start + found[0].length;
    if (!boundariesHold(pattern, seen, start, end)) {
      pos = start + (charAt(seen, start)?.length ?? 1);
      continue;
    }
    pos = end > start ? end : start + 1;
    let secretStart = start + (found[1]?.length ?? 0);
    let secretEnd = end;
    if (found[2] !== undefined) {
      secretStart = start + found[0].indexOf(found[2], found[1]?.length ?? 0);
      secretEnd = secretStart + found[2].length;
    }
    if (secretEnd <= secretStart || seen.slice(secretStart, secretEnd).startsWith(MARKER)) continue;
    const from = view.from[secretStart];
    const to = view.to[secretEnd - 1];
    if (from < copied) continue;
    out += input.slice(copied, from) + `${MARKER}: ${pattern.label}]`;
    copied = to;
    replaced = true;
    counts[pattern.label] = (counts[pattern.label] ?? 0) + 1;
  }
  return replaced ? out + input.slice(copied) : input;
}

export function scanSecrets(text: string): SecretScan {
  const found: Record<string, number> = {};
  let current = text;
  for (const pattern of PATTERNS) current = redactWith(pattern, current, found);
  const counts: Record<string, number> = {};
  for (const label of Object.keys(found).sort()) counts[label] = found[label];
  return { text: current, counts };
}
