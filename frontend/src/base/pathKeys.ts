// Path keys: two paths name the same file when their keys are equal. Paths here are POSIX and the
// file system is case-sensitive, so a key is the path itself without trailing separators, never
// lower-cased (that would merge different files).

export function pathKey(path: string): string {
  let end = path.length;
  while (end > 1 && path.charCodeAt(end - 1) === 47) end--;
  return path.slice(0, end);
}

export function samePath(a: string, b: string): boolean {
  return pathKey(a) === pathKey(b);
}

/** True when `path` is `folder` itself or lies under it. */
export function isInside(path: string, folder: string): boolean {
  const p = pathKey(path);
  const f = pathKey(folder);
  if (p === f) return true;
  return p.startsWith(f === "/" ? "/" : `${f}/`);
}

export function baseName(path: string): string {
  const key = pathKey(path);
  return key.slice(key.lastIndexOf("/") + 1) || key;
}

/** The parent folder's path; the root "/" is its own parent. */
export function parentPath(path: string): string {
  const key = pathKey(path);
  const at = key.lastIndexOf("/");
  return at <= 0 ? "/" : key.slice(0, at);
}

export function joinPath(folder: string, name: string): string {
  const f = pathKey(folder);
  return f === "/" ? `/${name}` : `${f}/${name}`;
}

/** `path` moved from under `from` to under `to` (for renames and moves of a folder). */
export function rebasePath(path: string, from: string, to: string): string {
  const p = pathKey(path);
  const f = pathKey(from);
  return p === f ? pathKey(to) : pathKey(to) + p.slice(f.length);
}

/** `path` relative to `root`, or null when it lies outside. */
export function relativePath(path: string, root: string): string | null {
  if (!isInside(path, root)) return null;
  const p = pathKey(path);
  const r = pathKey(root);
  return p === r ? "" : p.slice(r === "/" ? 1 : r.length + 1);
}
