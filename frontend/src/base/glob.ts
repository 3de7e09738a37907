// File name patterns as editors' manifests write them: "*" and "?" within one path segment, "**"
// across segments, "{a,b}" alternatives and "[...]" character classes; the match is case-blind.

export function globToRegExp(pattern: string): RegExp {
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
  return new RegExp(`^${out}$`, "i");
}

/** A pattern without "/" matches the file's name; one with "/" the whole path (or its end after "**"). */
export function fileMatches(pattern: string, path: string): boolean {
  const name = path.slice(path.lastIndexOf("/") + 1);
  try {
    return pattern.includes("/") ? globToRegExp(pattern).test(path) || globToRegExp(`**/${pattern}`).test(path) : globToRegExp(pattern).test(name);
  } catch {
    return false;
  }
}
