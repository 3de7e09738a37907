// Dictated text joins what is already typed like a word does: with a space before it unless the
// text before ends a word boundary already or the dictated text begins with closing punctuation.

const NO_SPACE_BEFORE = new Set([",", ".", "!", "?", ";", ":", "…", ")", "]", "}"]);
const NO_SPACE_AFTER = new Set(["(", "[", "{", '"', "'", "“", "‘", "„", "/", "@", "#"]);

export function withSmartSpace(before: string, text: string): string {
  if (!before || /\s$/u.test(before)) return text;
  if (!text || /^\s/u.test(text)) return text;
  if (NO_SPACE_BEFORE.has(Array.from(text)[0])) return text;
  const chars = Array.from(before);
  if (NO_SPACE_AFTER.has(chars[chars.length - 1])) return text;
  return " " + text;
}
