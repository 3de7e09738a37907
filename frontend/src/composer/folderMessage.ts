// "@folder task": a message that names one of the workspace's folders asks to run the agent there.
// Folder names match loosely (letters in any case; blanks, hyphens, underscores and dots ignored;
// either slash), the longest match wins, and the "@" token must end at a blank, a "/" or the end
// of the text, so "@src/parser.ts explain" stays a message about a file.

export interface FolderMatch {
  /** The folder as listed, relative to the workspace root with forward slashes. */
  folder: string;
  /** The task: the rest of the message without leading blanks, commas, colons and semicolons. */
  rest: string;
}

/** One character as the loose comparison sees it: "" when ignored. */
function loose(c: string): string {
  if (c === "\\" || c === "/") return "/";
  if (/[\s\-_.]/u.test(c)) return "";
  return c.toLowerCase();
}

function looseKey(path: string): string {
  return [...path].map(loose).join("").replace(/^\/+|\/+$/g, "");
}

/** Where the loose spelling of `key` ends in `chars`, or -1. */
function matchedEnd(chars: readonly string[], key: string): number {
  const wanted = [...key];
  let k = 0;
  let i = 0;
  while (i < chars.length && k < wanted.length) {
    const c = loose(chars[i]);
    if (c === "") {
      // Ignored characters inside the name only: a blank after a full match ends the token.
      i += 1;
      continue;
    }
    if (c !== wanted[k]) return -1;
    k += 1;
    i += 1;
  }
  return k === wanted.length ? i : -1;
}

export function matchFolderMessage(text: string, folders: readonly string[]): FolderMatch | null {
  if (!text.startsWith("@") || /^@\s/u.test(text)) return null;
  const chars = [...text.slice(1)];
  let best: { folder: string; keyLength: number; end: number } | null = null;
  for (const folder of folders) {
    const key = looseKey(folder);
    if (!key) continue;
    let end = matchedEnd(chars, key);
    if (end < 0) continue;
    if (end < chars.length && (chars[end] === "/" || chars[end] === "\\")) end += 1;
    if (end < chars.length && !/\s/u.test(chars[end])) continue;
    if (!best || key.length > best.keyLength) best = { folder, keyLength: key.length, end };
  }
  if (!best) return null;
  return { folder: best.folder, rest: chars.slice(best.end).join("").replace(/^[\s,:;]+/u, "") };
}

/** A listed folder relative to `root` with forward slashes; folders outside it are dropped. */
export function relativeFolders(root: string, folders: readonly string[]): string[] {
  const base = root.replace(/\/+$/, "");
  const out: string[] = [];
  for (const folder of folders) {
    if (!folder.startsWith("/")) out.push(folder.replace(/\\/g, "/"));
    else if (folder.startsWith(`${base}/`)) out.push(folder.slice(base.length + 1));
  }
  return out;
}
