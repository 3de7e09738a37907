// Characters that every match of a regular expression (compiled without flags) must contain, read
// from its source, so a line without one of them is passed over without running the expression.
// Only the top level is read: a punctuation character there, outside groups and classes and not
// made optional by its quantifier, is part of every match unless the top level has alternatives.
// Letters and digits are never taken (they may belong to an escape such as \x3a), nor the
// characters of quantifiers and group names.
const TAKEN = new Set(":;=!@#%&'\"~`/-");

export function requiredChars(source: string): string {
  const found = new Set<string>();
  let depth = 0;
  for (let i = 0; i < source.length; i++) {
    const c = source[i];
    if (c === "\\") {
      // The escaped character is not taken: one it stands for literally counts for nothing.
      i += 1;
    } else if (c === "[") {
      i = classEnd(source, i);
    } else if (c === "(") {
      depth += 1;
    } else if (c === ")") {
      depth = Math.max(0, depth - 1);
    } else if (c === "|") {
      if (depth === 0) return "";
    } else if (depth === 0 && TAKEN.has(c) && !mayRepeatZeroTimes(source[i + 1])) {
      found.add(c);
    }
  }
  return [...found].join("");
}

/** The index of the "]" that closes the class opened at `open`; a class's first "]" closes it. */
function classEnd(source: string, open: number): number {
  for (let i = open + 1; i < source.length; i++) {
    if (source[i] === "\\") i += 1;
    else if (source[i] === "]") return i;
  }
  return source.length;
}

/** Whether what follows an atom lets it match nothing: "?", "*", or any braces (read as a count that may be 0). */
function mayRepeatZeroTimes(next: string | undefined): boolean {
  return next === "?" || next === "*" || next === "{";
}

