// The rules a new file or folder name must pass before the back end is asked; the first rule
// that fails gives the message.

const FORBIDDEN = /[<>:"/\\|?*\u0000-\u001f\u007f]/;
const RESERVED = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\..*)?$/i;

export function validateNewName(existing: readonly string[] | null, name: string, current: string | null = null): string | null {
  const trimmed = name.trim();
  if (trimmed === "") return "A name is required.";
  if (FORBIDDEN.test(name)) return 'Names cannot contain < > : " / \\ | ? *';
  if (/[. ]$/.test(name)) return "Names cannot end with a dot or space.";
  if (RESERVED.test(trimmed)) return "That name is reserved on Windows.";
  const lower = trimmed.toLowerCase();
  if (current !== null && current.toLowerCase() === lower) return null;
  if (existing?.some((n) => n.toLowerCase() === lower)) return `"${trimmed}" already exists here.`;
  return null;
}

/** The last segment of a typed new-entry name, which may hold folders before it. */
export function lastSegment(typed: string): string {
  const parts = typed.trim().split(/[\\/]/);
  return parts[parts.length - 1];
}

/** The folder segments and the final name of a typed new-entry name ("src/util/new.ts"). */
export function splitTyped(typed: string): { folders: string[]; name: string } {
  const parts = typed.trim().split(/[\\/]/).filter((p) => p !== "");
  return { folders: parts.slice(0, -1), name: parts[parts.length - 1] ?? "" };
}
