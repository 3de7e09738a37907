// Glob patterns of the extension API over "/"-separated relative paths: "**" any number of
// folders, "*" anything but "/", "?" one character but "/", "{a,b}" alternatives, "[…]" a class.
// Matching is byte-exact, as paths are on Linux.

const cache = new Map<string, RegExp>();

export function globToRegExp(glob: string): RegExp {
  let cached = cache.get(glob);
  if (cached) return cached;
  let out = "";
  let braces = 0;
  for (let i = 0; i < glob.length; i++) {
    const c = glob[i];
    if (c === "*") {
      if (glob[i + 1] === "*") {
        i++;
        if (glob[i + 1] === "/") {
          i++;
          out += "(?:.*/)?";
        } else out += ".*";
      } else out += "[^/]*";
    } else if (c === "?") out += "[^/]";
    else if (c === "{") {
      braces++;
      out += "(?:";
    } else if (c === "}" && braces > 0) {
      braces--;
      out += ")";
    } else if (c === "," && braces > 0) out += "|";
    else if (c === "[") {
      const end = glob.indexOf("]", i + 1);
      if (end < 0) out += "\\[";
      else {
        const body = glob.slice(i + 1, end).replace(/^!/, "^").replace(/\\/g, "\\\\");
        out += `[${body}]`;
        i = end;
      }
    } else out += c.replace(/[.+^$()|\\\]]/g, "\\$&");
  }
  if (braces > 0) out += ")".repeat(braces);
  cached = new RegExp(`^${out}$`);
  if (cache.size > 2000) cache.clear();
  cache.set(glob, cached);
  return cached;
}

export function globMatches(glob: string, relativePath: string): boolean {
  return globToRegExp(glob).test(relativePath);
}
