// The fuzzy matcher that ranks every filterable list: palette rows, file names, picker items.

export interface FuzzyMatch {
  score: number;
  positions: number[];
}

const SEPARATORS = "/\\_-. :";

function isWordStart(text: string, i: number): boolean {
  if (i === 0) return true;
  const prev = text[i - 1];
  if (SEPARATORS.includes(prev)) return true;
  const c = text[i];
  return c !== c.toLowerCase() && c === c.toUpperCase() && prev !== prev.toUpperCase() && prev === prev.toLowerCase();
}

function nameStartOf(text: string): number {
  return Math.max(text.lastIndexOf("/"), text.lastIndexOf("\\")) + 1;
}

function attempt(query: string, queryLower: string, text: string, textLower: string, from: number, nameStart: number): FuzzyMatch | null {
  const positions: number[] = [];
  let score = 0;
  let scanFrom = from;
  for (let q = 0; q < queryLower.length; q++) {
    const ch = queryLower[q];
    const prev = positions.length > 0 ? positions[positions.length - 1] : -2;
    let first = -1;
    let chosen = -1;
    for (let i = scanFrom; i < textLower.length; i++) {
      if (textLower[i] !== ch) continue;
      if (first < 0) first = i;
      if (i === prev + 1 || isWordStart(text, i)) {
        chosen = i;
        break;
      }
    }
    if (chosen < 0) chosen = first;
    if (chosen < 0) return null;
    score += 1;
    if (chosen === prev + 1) score += 5;
    if (isWordStart(text, chosen)) score += 8;
    if (chosen >= nameStart) score += 3;
    if (query[q] !== ch && query[q] === text[chosen]) score += 2;
    positions.push(chosen);
    scanFrom = chosen + 1;
  }
  if (positions[0] === nameStart) score += 6;
  score -= Math.min(10, (text.length - nameStart) / 4);
  score -= Math.min(10, text.length / 20);
  score -= positions[0] / 50;
  return { score, positions };
}

/** Matches `query` against `text`; null when it does not match. */
export function fuzzyMatch(rawQuery: string, text: string): FuzzyMatch | null {
  const query = rawQuery.replace(/\s+/g, "");
  if (query.length === 0) return { score: 0, positions: [] };
  if (query.length > text.length) return null;
  const queryLower = query.toLowerCase();
  const textLower = text.toLowerCase();
  const nameStart = nameStartOf(text);
  const inName = nameStart > 0 ? attempt(query, queryLower, text, textLower, nameStart, nameStart) : null;
  const whole = attempt(query, queryLower, text, textLower, 0, nameStart);
  if (!inName) return whole;
  if (!whole) return inName;
  return whole.score > inName.score ? whole : inName;
}

export interface Ranked<T> {
  item: T;
  match: FuzzyMatch;
}

/** The matching items, best first (equal scores keep list order), at most `limit` of them. */
export function rankItems<T>(items: readonly T[], query: string, textOf: (item: T) => string, limit = 200): Ranked<T>[] {
  const out: (Ranked<T> & { order: number })[] = [];
  for (let i = 0; i < items.length; i++) {
    const match = fuzzyMatch(query, textOf(items[i]));
    if (match) out.push({ item: items[i], match, order: i });
  }
  out.sort((a, b) => b.match.score - a.match.score || a.order - b.order);
  return out.slice(0, limit).map(({ item, match }) => ({ item, match }));
}
