// The fuzzy matcher that ranks every filterable list: palette rows, file names, picker items, menus.
// Ranking runs on every keystroke over up to 100,000 paths, so the scan works on character codes,
// keeps a scratch buffer instead of allocating, and keeps only the best rows as it goes.

export interface FuzzyMatch {
  score: number;
  positions: number[];
}

const SLASH = 47;
const BACKSLASH = 92;
const SEPARATOR = new Uint8Array(128);
for (const c of [SLASH, BACKSLASH, 95 /* _ */, 45 /* - */, 46 /* . */, 32 /* space */, 58 /* : */]) SEPARATOR[c] = 1;

function isUpper(text: string, i: number): boolean {
  const c = text.charCodeAt(i);
  if (c < 128) return c >= 65 && c <= 90;
  const ch = text[i];
  return ch !== ch.toLowerCase() && ch === ch.toUpperCase();
}

function isLower(text: string, i: number): boolean {
  const c = text.charCodeAt(i);
  if (c < 128) return c >= 97 && c <= 122;
  const ch = text[i];
  return ch !== ch.toUpperCase() && ch === ch.toLowerCase();
}

function isWordStart(text: string, i: number): boolean {
  if (i === 0) return true;
  const before = text.charCodeAt(i - 1);
  return (before < 128 && SEPARATOR[before] === 1) || (isUpper(text, i) && isLower(text, i - 1));
}

/**
 * The text lower-cased with its positions kept: a few letters (İ) grow when lower-cased as a
 * whole, which would shift every later position, so such texts are lower-cased unit by unit,
 * each unit keeping the first unit of its lower case.
 */
function lowerInPlace(text: string): string {
  const lower = text.toLowerCase();
  if (lower.length === text.length) return lower;
  let out = "";
  for (let i = 0; i < text.length; i++) out += text[i].toLowerCase()[0];
  return out;
}

function nameStartOf(text: string): number {
  return Math.max(text.lastIndexOf("/"), text.lastIndexOf("\\")) + 1;
}

interface Query {
  raw: string;
  lower: string;
  /** The lower-cased query's code units as one-unit strings, for `indexOf`. */
  units: string[];
}

function prepareQuery(rawQuery: string): Query {
  const raw = rawQuery.replace(/\s+/g, "");
  const lower = raw.toLowerCase();
  return { raw, lower, units: Array.from({ length: lower.length }, (_, k) => lower[k]) };
}

let scratch = new Int32Array(64);

/** One attempt from `from`; fills `scratch` with the chosen positions and returns the score, or NaN. */
function attempt(q: Query, text: string, lower: string, from: number, nameStart: number): number {
  const n = q.lower.length;
  if (scratch.length < n) scratch = new Int32Array(n * 2);
  let score = 0;
  let scanFrom = from;
  let prev = -2;
  for (let k = 0; k < n; k++) {
    const ch = q.lower.charCodeAt(k);
    const unit = q.units[k];
    // The next occurrence when it follows the previous match or starts a word, else the first
    // word start further on, else the first occurrence. The native search skips the gaps.
    const first = lower.indexOf(unit, scanFrom);
    if (first < 0) return NaN;
    let chosen = first;
    if (first !== prev + 1 && !isWordStart(text, first)) {
      let i = lower.indexOf(unit, first + 1);
      while (i >= 0 && !isWordStart(text, i)) i = lower.indexOf(unit, i + 1);
      if (i >= 0) chosen = i;
    }
    score += 1;
    if (chosen === prev + 1) score += 5;
    if (isWordStart(text, chosen)) score += 8;
    if (chosen >= nameStart) score += 3;
    const qc = q.raw.charCodeAt(k);
    if (qc !== ch && qc === text.charCodeAt(chosen)) score += 2;
    scratch[k] = chosen;
    prev = chosen;
    scanFrom = chosen + 1;
  }
  if (scratch[0] === nameStart) score += 6;
  score -= Math.min(10, (text.length - nameStart) / 4);
  score -= Math.min(10, text.length / 20);
  score -= scratch[0] / 50;
  return score;
}

/** The better attempt's score; `positions` receives its positions when given. */
function matchPrepared(q: Query, text: string, lower: string, positions?: number[]): number {
  if (q.lower.length === 0) return 0;
  if (q.lower.length > text.length) return NaN;
  // Cheap rejection: every query character must occur in order somewhere.
  let at = -1;
  for (let k = 0; k < q.units.length; k++) {
    at = lower.indexOf(q.units[k], at + 1);
    if (at < 0) return NaN;
  }
  const nameStart = nameStartOf(text);
  const n = q.lower.length;
  let best = NaN;
  let bestPositions: Int32Array | null = null;
  if (nameStart > 0) {
    best = attempt(q, text, lower, nameStart, nameStart);
    if (!Number.isNaN(best) && positions) bestPositions = scratch.slice(0, n);
  }
  const whole = attempt(q, text, lower, 0, nameStart);
  if (!Number.isNaN(whole) && (Number.isNaN(best) || whole > best)) {
    best = whole;
    if (positions) bestPositions = scratch.slice(0, n);
  }
  if (positions && bestPositions) positions.push(...bestPositions);
  return best;
}

/** Matches `query` against `text`; null when it does not match. */
export function fuzzyMatch(query: string, text: string): FuzzyMatch | null {
  const positions: number[] = [];
  const score = matchPrepared(prepareQuery(query), text, lowerInPlace(text), positions);
  return Number.isNaN(score) ? null : { score, positions };
}

export interface Ranked<T> {
  item: T;
  match: FuzzyMatch;
}

/** A list's texts, lower-cased once so that each keystroke only matches. */
export interface PreparedList<T> {
  items: readonly T[];
  texts: string[];
  lowers: string[];
}

export function prepareList<T>(items: readonly T[], textOf: (item: T) => string): PreparedList<T> {
  const texts = items.map(textOf);
  return { items, texts, lowers: texts.map(lowerInPlace) };
}

/** The matching items, best first (equal scores keep list order), at most `limit` of them. */
export function rankItems<T>(items: readonly T[], query: string, textOf: (item: T) => string, limit = 200): Ranked<T>[] {
  return rankPrepared(prepareList(items, textOf), query, limit);
}

export function rankPrepared<T>(list: PreparedList<T>, query: string, limit = 200): Ranked<T>[] {
  const q = prepareQuery(query);
  const { items, texts, lowers } = list;
  // The best rows so far, best first; a row enters only when it beats the last kept one.
  const kept: { index: number; score: number }[] = [];
  for (let i = 0; i < items.length; i++) {
    const score = matchPrepared(q, texts[i], lowers[i]);
    if (Number.isNaN(score)) continue;
    if (kept.length === limit && score <= kept[kept.length - 1].score) continue;
    let lo = 0;
    let hi = kept.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (kept[mid].score >= score) lo = mid + 1;
      else hi = mid;
    }
    kept.splice(lo, 0, { index: i, score });
    if (kept.length > limit) kept.pop();
  }
  return kept.map(({ index, score }) => {
    const positions: number[] = [];
    matchPrepared(q, texts[index], lowers[index], positions);
    return { item: items[index], match: { score, positions } };
  });
}
