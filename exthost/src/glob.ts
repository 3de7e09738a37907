// Glob patterns of the extension API over "/"-separated relative paths, matched byte-exact as paths
// are on Linux. The translation is the front end's own file, compiled into this bundle too (CMake
// lists it among the host script's inputs).

import { globToRegExp } from "../../frontend/src/base/glob";

const cache = new Map<string, RegExp>();

function compiled(glob: string): RegExp {
  let cached = cache.get(glob);
  if (cached) return cached;
  cached = globToRegExp(glob, { ignoreCase: false });
  if (cache.size > 2000) cache.clear();
  cache.set(glob, cached);
  return cached;
}

export function globMatches(glob: string, relativePath: string): boolean {
  return compiled(glob).test(relativePath);
}
