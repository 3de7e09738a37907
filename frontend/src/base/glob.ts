// File name patterns as editors' manifests and the extension API write them: "*" and "?" within one
// path segment, "**" across segments, "{a,b}" alternatives and "[...]" character classes. The
// extension host's bundle compiles this file too (exthost/src/glob.ts), so it imports nothing.

/** The pattern as an expression over "/"-separated paths, case-blind or byte-exact. */
export function globToRegExp(pattern: string, { ignoreCase }: { ignoreCase: boolean }): RegExp {
  let out = "";
  let depth = 0;
  for (let i = 0; i < pattern.length; i++) {
    const c = pattern[i];
    if (c === "*" && pattern[i + 1] === "*") {
      const slash = pattern[i + 2] === "/";
      out += slash ? "(?:.*/)?" : ".*";
      i += slash ? 2 : 1;
    } else if (c === "*") out += "[^/]*";
    else if (c === "?") out += "[^/]";
    else if (c === "{") {
      depth++;
      out += "(?:";
    } else if (c === "}" && depth > 0) {
      depth--;
      out += ")";
    } else if (c === "," && depth > 0) out += "|";
    else if (c === "[") {
      const end = pattern.indexOf("]", i + 1);
      if (end < 0) out += "\\[";
      else {
        const body = pattern.slice(i + 1, end).replace(/^!/, "^").replace(/\\/g, "\\\\");
        out += `[${body}]`;
        i = end;
      }
    } else out += c.replace(/[.+^$()|\\\]]/g, "\\$&");
  }
  while (depth-- > 0) out += ")";
  return new RegExp(`^${out}$`, ignoreCase ? "i" : "");
}

/**
 * A pattern without "/" matches the file's name; one with "/" the whole path (or its end after "**").
 * Case-blind, as manifests name file types.
 */
export function fileMatches(pattern: string, path: string): boolean {
  const name = path.slice(path.lastIndexOf("/") + 1);
  const matches = (glob: string, text: string) => globToRegExp(glob, { ignoreCase: true }).test(text);
  try {
    return pattern.includes("/") ? matches(pattern, path) || matches(`**/${pattern}`, path) : matches(pattern, name);
  } catch {
    return false;
  }
}
