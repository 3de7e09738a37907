import { createStore, useStore } from "../store/store";

// The status bar and language status items extensions show, by the host's id for them.

export interface WireStatusItem {
  text?: string;
  tooltip?: unknown;
  name?: string;
  extensionId?: string;
  alignment?: number;
  priority?: number;
  color?: unknown;
  backgroundColor?: unknown;
  command?: { id?: string; ref?: unknown; title?: string };
  detail?: string;
  severity?: number;
  busy?: boolean;
}

export interface ExtensionItems {
  status: Readonly<Record<string, WireStatusItem>>;
  language: Readonly<Record<string, WireStatusItem>>;
}

export const extensionItemsStore = createStore<ExtensionItems>({ status: {}, language: {} });

export function useExtensionItems<S>(select: (s: ExtensionItems) => S): S {
  return useStore(extensionItemsStore, select);
}

/** Shows, replaces or (with null) removes one item. */
export function setExtensionItem(kind: keyof ExtensionItems, id: string, item: WireStatusItem | null): void {
  extensionItemsStore.set((s) => {
    const next = { ...s[kind] };
    if (item) next[id] = item;
    else delete next[id];
    return { ...s, [kind]: next };
  });
}

export function clearExtensionItems(): void {
  extensionItemsStore.set({ status: {}, language: {} });
}

/** Left-aligned items first (alignment 1), higher priority nearer the edge, as the editor orders them. */
export function orderedItems(items: Readonly<Record<string, WireStatusItem>>): [string, WireStatusItem][] {
  return Object.entries(items).sort(([, a], [, b]) => (a.alignment ?? 1) - (b.alignment ?? 1) || (b.priority ?? 0) - (a.priority ?? 0));
}

/** The text without its `$(name)` icon references, for places that show plain text (menus, tooltips). */
export const itemText = (item: WireStatusItem) => (item.text ?? "").replace(/\$\([a-z0-9-~]+\)\s*/gi, "").trim();

/** Whether a language status item's selector names the language: a string, `*`, or a record's `language`. */
export function selectorMatches(selector: unknown, languageId: string): boolean {
  if (Array.isArray(selector)) return selector.some((s) => selectorMatches(s, languageId));
  if (typeof selector === "string") return selector === "*" || selector === languageId;
  if (!selector || typeof selector !== "object") return false;
  const language = (selector as { language?: unknown }).language;
  return language === undefined || language === "*" || language === languageId;
}

export function languageItemsFor(items: Readonly<Record<string, WireStatusItem & { selector?: unknown }>>, languageId: string): [string, WireStatusItem][] {
  return Object.entries(items).filter(([, item]) => selectorMatches(item.selector, languageId));
}
