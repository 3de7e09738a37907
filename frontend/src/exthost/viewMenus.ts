import { whenHolds } from "./contextKeys";
import { text } from "./contributedCommands";
import { extensionIcon, type ExtensionIcon } from "./extensionIcons";

// The actions extensions put on their views: the "view/title" menu (evaluated with `view`) and the
// "view/item/context" menu of tree items (with `view` and `viewItem`, the item's contextValue).
// Entries of the group that shows inline ("navigation" on a title, "inline" on an item) are
// buttons; the others go into a menu. Each shows while its `when` holds.

export interface ViewAction {
  command: string;
  title: string;
  icon?: ExtensionIcon;
  inline: boolean;
}

export interface MenuSource {
  dir: string;
  manifest: unknown;
}

type Holds = (when: string | undefined, extra: Record<string, unknown>) => boolean;

interface MenuEntry {
  command?: unknown;
  when?: unknown;
  group?: unknown;
}

interface DeclaredCommand {
  command?: unknown;
  title?: unknown;
  icon?: unknown;
}

/** `group` is "name@order"; entries sort by group, then order, as menus list them. */
function groupOf(entry: MenuEntry): { name: string; order: number } {
  const group = typeof entry.group === "string" ? entry.group : "";
  const at = group.lastIndexOf("@");
  const order = at < 0 ? NaN : Number(group.slice(at + 1));
  return { name: at < 0 ? group : group.slice(0, at), order: Number.isFinite(order) ? order : 0 };
}

function menuActions(sources: readonly MenuSource[], menu: string, context: Record<string, unknown>, isInline: (group: string) => boolean, holds: Holds): ViewAction[] {
  const found: { action: ViewAction; group: string; order: number }[] = [];
  for (const { dir, manifest } of sources) {
    const contributes = (manifest as { contributes?: { commands?: unknown; menus?: Record<string, unknown> } } | null)?.contributes;
    const entries = contributes?.menus?.[menu];
    if (!Array.isArray(entries)) continue;
    const declared = Array.isArray(contributes?.commands) ? (contributes!.commands as DeclaredCommand[]) : [];
    for (const entry of entries as MenuEntry[]) {
      if (typeof entry?.command !== "string" || !holds(typeof entry.when === "string" ? entry.when : undefined, context)) continue;
      const command = declared.find((c) => c?.command === entry.command);
      const { name, order } = groupOf(entry);
      found.push({ action: { command: entry.command, title: text(command?.title) ?? entry.command, icon: extensionIcon(command?.icon, dir), inline: isInline(name) }, group: name, order });
    }
  }
  return found
    .sort((a, b) => Number(b.action.inline) - Number(a.action.inline) || a.group.localeCompare(b.group) || a.order - b.order)
    .map((f) => f.action);
}

export function viewTitleActions(sources: readonly MenuSource[], viewId: string, holds: Holds = whenHolds): ViewAction[] {
  return menuActions(sources, "view/title", { view: viewId }, (group) => group.startsWith("navigation"), holds);
}

export function viewItemActions(sources: readonly MenuSource[], viewId: string, contextValue: string | undefined, holds: Holds = whenHolds): ViewAction[] {
  return menuActions(sources, "view/item/context", { view: viewId, viewItem: contextValue ?? "" }, (group) => group === "inline", holds);
}

/** The argument an item's action gets; the host turns it back into the extension's element. */
export const treeItemArgument = (viewId: string, handle: string) => ({ $zuvoTreeItem: handle, viewId });

/** The label of a button without an icon: the first two letters of its title. */
export const actionLetters = (title: string) => title.replace(/[^\p{L}\p{N}]/gu, "").slice(0, 2);
