import { commands } from "../commands/registry";
import { api } from "../ipc/api";
import { notify } from "../ui/notify";
import { whenHolds } from "./contextKeys";
import { parseCommandLink } from "./commandLinks";
import type { MenuSource } from "./viewMenus";

// What an empty tree view shows instead ("viewsWelcome"): lines of text in which Markdown links
// are links, and a line that is a single link becomes a button. Only "command:" links to commands
// that exist and http(s) addresses do anything; other targets show as plain text.

export type WelcomePart = { text: string } | { link: string; target: string };
export type WelcomeLine = { button: string; target: string } | { parts: WelcomePart[] };

const LINK = /\[([^\]]*)\]\(\s*([^)\s]+)(?:\s+"[^"]*")?\s*\)/g;

const followable = (target: string) => /^command:./i.test(target) || /^https?:\/\/./i.test(target);

/** The lines of the view's welcome entries whose `when` holds, in the manifests' order. */
export function welcomeLines(sources: readonly MenuSource[], viewId: string, holds: typeof whenHolds = whenHolds): WelcomeLine[] {
  const lines: WelcomeLine[] = [];
  for (const { manifest } of sources) {
    const entries = (manifest as { contributes?: { viewsWelcome?: unknown } } | null)?.contributes?.viewsWelcome;
    if (!Array.isArray(entries)) continue;
    for (const entry of entries as { view?: unknown; contents?: unknown; when?: unknown }[]) {
      if (entry?.view !== viewId || typeof entry.contents !== "string") continue;
      if (!holds(typeof entry.when === "string" ? entry.when : undefined)) continue;
      lines.push(...parseWelcome(entry.contents));
    }
  }
  return lines;
}

export function parseWelcome(contents: string): WelcomeLine[] {
  const lines: WelcomeLine[] = [];
  for (const raw of contents.split(/\r?\n/)) {
    const line = raw.trim();
    if (!line) continue;
    const whole = [...line.matchAll(LINK)];
    if (whole.length === 1 && whole[0][0] === line && followable(whole[0][2])) {
      lines.push({ button: whole[0][1], target: whole[0][2] });
      continue;
    }
    const parts: WelcomePart[] = [];
    let last = 0;
    for (const m of whole) {
      const at = m.index ?? 0;
      if (at > last) parts.push({ text: line.slice(last, at) });
      parts.push(followable(m[2]) ? { link: m[1], target: m[2] } : { text: m[1] });
      last = at + m[0].length;
    }
    if (last < line.length) parts.push({ text: line.slice(last) });
    lines.push({ parts });
  }
  return lines;
}

/** Follows a welcome link: a known command runs with the link's arguments, an address opens outside. */
export async function followWelcomeLink(target: string): Promise<void> {
  if (/^https?:\/\//i.test(target)) {
    await api.workspace.shellOpenExternal({ url: target }).catch(() => null);
    return;
  }
  const link = parseCommandLink(target);
  if (!link) return;
  if (!(await commands.runById(link.id, undefined, ...link.args))) notify("warning", `The command ${link.id} is not available.`);
}
