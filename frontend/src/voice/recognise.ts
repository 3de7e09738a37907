// What a spoken phrase asks for: a command, a key, an answer to a question, or text to type.
import { type Intent, LEADING_WORDS, OPEN_SITE_PHRASES, PHRASES, SEND_PHRASES, TRAILING_WORDS } from "./phrases";

// Lower case without accents, apostrophes or punctuation, "đ" as "d", single spaces.
function plainWords(text: string): string {
  return text
    .replace(/[đĐ]/g, "d")
    .normalize("NFD")
    .replace(/\p{M}/gu, "")
    .toLowerCase()
    .replace(/['’]/g, "")
    .replace(/[^\p{L}\p{N}]+/gu, " ")
    .trim();
}

// The plain words without leading wake or politeness words and trailing politeness words, unless
// the phrase is only such a word.
export function normalisePhrase(text: string): string {
  let phrase = plainWords(text);
  for (let changed = true; changed; ) {
    changed = false;
    for (const word of LEADING_WORDS) {
      if (phrase.startsWith(word + " ")) {
        phrase = phrase.slice(word.length + 1);
        changed = true;
      }
    }
    for (const word of TRAILING_WORDS) {
      if (phrase.endsWith(" " + word)) {
        phrase = phrase.slice(0, phrase.length - word.length - 1);
        changed = true;
      }
    }
  }
  return phrase;
}

// The address after an "open site" phrase, its spoken dots made ".", or null.
function siteAddress(text: string): string | null {
  const words = text.split(/\s+/).filter(Boolean);
  for (const phrase of OPEN_SITE_PHRASES) {
    const length = phrase.split(" ").length;
    if (words.length <= length) continue;
    if (plainWords(words.slice(0, length).join(" ")) !== phrase) continue;
    const rest = words.slice(length);
    if (rest.length > 5) return null;
    const address = rest
      .join(" ")
      .replace(/[.!?,]+$/, "")
      .replace(/ (dot|to[čc]ka) /gi, ".")
      .trim();
    return address || null;
  }
  return null;
}

const SEND_MARK = /^(.*?[\p{L}\p{N}].*?)\s*([.!?,;:])\s*([^.!?,;:]*?)[\s.!?]*$/u;

export function recognise(spoken: string): Intent {
  const text = spoken.trim();
  const phrase = normalisePhrase(text);
  if (!phrase) return { kind: "text", text };
  const known = PHRASES.get(phrase);
  if (known) return known;
  const command = /^(command|naredba) /.exec(phrase);
  if (command) {
    const words = text.split(/\s+/);
    const query = words.slice(1).join(" ").replace(/[.!?]$/, "");
    return { kind: "palette", query: query || phrase.slice(command[0].length) };
  }
  if (OPEN_SITE_PHRASES.some((open) => phrase.startsWith(open + " "))) {
    const address = siteAddress(text);
    if (address) return { kind: "browse", address };
  }
  const marked = SEND_MARK.exec(text);
  if (marked && SEND_PHRASES.includes(normalisePhrase(marked[3]))) {
    const mark = ".!?".includes(marked[2]) ? marked[2] : "";
    return { kind: "dictateAndSend", text: marked[1].trim() + mark };
  }
  return { kind: "text", text };
}
