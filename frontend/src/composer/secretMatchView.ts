// The form of a text the secret patterns are matched against, as the memory's redaction in the
// back end builds it: a key cannot slip past them by an invisible character inside it, a look-alike
// letter from another script, a full-width or other compatibility form, or a JSON "\uXXXX" escape.
// Each code unit of the view remembers which code units of the original it came from, so a match
// is redacted in the text as written.

export interface MatchView {
  text: string;
  /** For each code unit of `text`: the original code units [from, to) of the character it came from. */
  from: number[];
  to: number[];
}

const isDefaultIgnorable = (c: number) => c === 0x00ad || (c >= 0x200b && c <= 0x200f) || c === 0x2060 || c === 0xfeff;

// Cyrillic and Greek letters drawn like Latin ones, the way keys are disguised: NFKC keeps them.
const LOOK_ALIKES = new Map<number, string>([
  [0x0391, "A"], [0x0392, "B"], [0x0395, "E"], [0x0396, "Z"], [0x0397, "H"], [0x0399, "I"], [0x039a, "K"],
  [0x039c, "M"], [0x039d, "N"], [0x039f, "O"], [0x03a1, "P"], [0x03a4, "T"], [0x03a5, "Y"], [0x03a7, "X"],
  [0x03bf, "o"], [0x0405, "S"], [0x0406, "I"], [0x0408, "J"], [0x0410, "A"], [0x0412, "B"], [0x0415, "E"],
  [0x041a, "K"], [0x041c, "M"], [0x041d, "H"], [0x041e, "O"], [0x0420, "P"], [0x0421, "C"], [0x0422, "T"],
  [0x0425, "X"], [0x0430, "a"], [0x0435, "e"], [0x043e, "o"], [0x0440, "p"], [0x0441, "c"], [0x0443, "y"],
  [0x0445, "x"], [0x0455, "s"], [0x0456, "i"], [0x0458, "j"], [0x04bb, "h"], [0x0501, "d"], [0x051b, "q"],
  [0x051d, "w"], [0x04cf, "l"],
]);

const ESCAPE = /^\\u([0-9A-Fa-f]{4})/;

/** The code point of a "\uXXXX" escape at `at`, surrogates excluded. */
function escapeAt(text: string, at: number): number | undefined {
  if (text.charCodeAt(at) !== 0x5c || text.charCodeAt(at + 1) !== 0x75) return undefined;
  const found = ESCAPE.exec(text.slice(at, at + 6));
  if (!found) return undefined;
  const code = parseInt(found[1], 16);
  return code >= 0xd800 && code <= 0xdfff ? undefined : code;
}

function folded(code: number): string {
  const latin = LOOK_ALIKES.get(code);
  if (latin !== undefined) return latin;
  const char = String.fromCodePoint(code);
  return code < 0x80 ? char : char.normalize("NFKC");
}

/**
 * Default-ignorable characters (U+00AD, U+200B to U+200F, U+2060, U+FEFF) dropped; "\uXXXX" escapes
 * decoded; Cyrillic and Greek letters that look like Latin ones folded to them; then each character
 * in its compatibility form (NFKC).
 */
export function secretMatchView(original: string): MatchView {
  const view: MatchView = { text: "", from: [], to: [] };
  const parts: string[] = [];
  for (let at = 0; at < original.length; ) {
    let code = escapeAt(original, at);
    let length = 6;
    if (code === undefined) {
      code = original.codePointAt(at)!;
      length = code > 0xffff ? 2 : 1;
    }
    if (!isDefaultIgnorable(code)) {
      const text = folded(code);
      parts.push(text);
      for (let i = 0; i < text.length; i++) {
        view.from.push(at);
        view.to.push(at + length);
      }
    }
    at += length;
  }
  view.text = parts.join("");
  return view;
}
