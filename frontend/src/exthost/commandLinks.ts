// "command:" links of extension pages and welcome content: the id before "?", and after it,
// URL-decoded JSON: a list of arguments or one argument.

export interface CommandLink {
  id: string;
  args: unknown[];
}

/** The command a "command:" link names, or null for another scheme, no id or arguments that are not JSON. */
export function parseCommandLink(href: string): CommandLink | null {
  if (!/^command:/i.test(href)) return null;
  const rest = href.slice("command:".length);
  const at = rest.indexOf("?");
  const id = at < 0 ? rest : rest.slice(0, at);
  if (!id) return null;
  if (at < 0) return { id, args: [] };
  try {
    const parsed: unknown = JSON.parse(decodeURIComponent(rest.slice(at + 1)));
    return { id, args: Array.isArray(parsed) ? parsed : [parsed] };
  } catch {
    return null;
  }
}
