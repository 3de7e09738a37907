import { createStore, useStore } from "../store/store";
import type { Endpoint } from "./endpoint";

// Extensions' tree views: items fetched from the host by handle on demand, expansion and selection
// kept here and reported back as "tree.event".

export interface TreeItem {
  handle: string;
  parent: string | null;
  label: string;
  description?: string;
  tooltip?: unknown;
  icon?: { id: string; color?: string };
  iconPath?: { light?: string; dark?: string };
  resourceUri?: string;
  collapsibleState: number;
  contextValue?: string;
  command?: { id: string; ref?: unknown };
  /** 1 checked, 0 not; no checkbox without it. */
  checkbox?: { state: number; tooltip?: string };
}

export interface Tree {
  extensionId: string;
  options: Record<string, unknown>;
  nodes: Readonly<Record<string, TreeItem>>;
  /** Child handles by parent handle; the root is "". */
  children: Readonly<Record<string, readonly string[]>>;
  expanded: readonly string[];
  loading: boolean;
  selection: readonly string[];
  view: Readonly<Record<string, unknown>>;
}

export const treesStore = createStore<{ trees: Readonly<Record<string, Tree>> }>({ trees: {} });

export const useTree = (viewId: string) => useStore(treesStore, (s) => s.trees[viewId]);

function change(viewId: string, edit: (tree: Tree) => Partial<Tree>): void {
  treesStore.set((s) => {
    const tree = s.trees[viewId];
    return tree ? { trees: { ...s.trees, [viewId]: { ...tree, ...edit(tree) } } } : s;
  });
}

/** The handles below `handle`, itself not included. */
function descendants(tree: Tree, handle: string): string[] {
  const out: string[] = [];
  for (const child of tree.children[handle] ?? []) out.push(child, ...descendants(tree, child));
  return out;
}

export class TreeViews {
  /** Items asked for their late fields already, as "view id\nhandle". */
  private readonly resolved = new Set<string>();

  constructor(private readonly rpc: Endpoint) {}

  register(viewId: string, extensionId: string, options: Record<string, unknown>): void {
    treesStore.set((s) => ({ trees: { ...s.trees, [viewId]: { extensionId, options: options ?? {}, nodes: {}, children: {}, expanded: [], loading: false, selection: [], view: {} } } }));
    void this.load(viewId, "");
  }

  unregister(viewId: string): void {
    treesStore.set((s) => {
      const { [viewId]: _gone, ...rest } = s.trees;
      return { trees: rest };
    });
  }

  /** Loads the children of `handle` ("" for the root); expanded children loaded before load again. */
  async load(viewId: string, handle: string): Promise<void> {
    if (handle === "") change(viewId, () => ({ loading: true }));
    const items = await this.rpc.call<TreeItem[]>("tree.children", viewId, handle === "" ? null : handle).catch(() => [] as TreeItem[]);
    const tree = treesStore.get().trees[viewId];
    if (!tree) return;
    const list = Array.isArray(items) ? items.filter((i) => i && typeof i.handle === "string") : [];
    const handles = list.map((i) => i.handle);
    const gone = (tree.children[handle] ?? []).filter((h) => !handles.includes(h)).flatMap((h) => [h, ...descendants(tree, h)]);
    const nodes = { ...tree.nodes };
    const children = { ...tree.children, [handle]: handles };
    for (const h of gone) {
      delete nodes[h];
      delete children[h];
    }
    let expanded = tree.expanded.filter((h) => !gone.includes(h));
    const reload: string[] = [];
    for (const item of list) {
      const firstSeen = !(item.handle in tree.nodes);
      nodes[item.handle] = item;
      this.resolved.delete(`${viewId}\n${item.handle}`);
      if (item.collapsibleState === 0) expanded = expanded.filter((h) => h !== item.handle);
      else if (item.collapsibleState === 2 && firstSeen && !expanded.includes(item.handle)) expanded = [...expanded, item.handle];
      if (expanded.includes(item.handle) && (firstSeen || item.handle in tree.children)) reload.push(item.handle);
    }
    change(viewId, () => ({ nodes, children, expanded, loading: handle === "" ? false : tree.loading, selection: tree.selection.filter((h) => h in nodes) }));
    await Promise.all(reload.map((h) => this.load(viewId, h)));
  }

  toggle(viewId: string, handle: string): void {
    const tree = treesStore.get().trees[viewId];
    if (!tree) return;
    const open = tree.expanded.includes(handle);
    change(viewId, (t) => ({ expanded: open ? t.expanded.filter((h) => h !== handle) : [...t.expanded, handle] }));
    this.rpc.notify("tree.event", viewId, { type: open ? "collapse" : "expand", handle });
    if (!open && !(handle in tree.children)) void this.load(viewId, handle);
  }

  /** Selects an item: its command runs by reference, else a collapsible item toggles. */
  select(viewId: string, handle: string): void {
    const item = treesStore.get().trees[viewId]?.nodes[handle];
    if (!item) return;
    change(viewId, () => ({ selection: [handle] }));
    this.rpc.notify("tree.event", viewId, { type: "select", handles: [handle] });
    if (item.command?.ref !== undefined && item.command.ref !== null) void this.rpc.call("commands.executeRef", item.command.ref).catch(() => null);
    else if (item.collapsibleState !== 0) this.toggle(viewId, handle);
  }

  /** Ticks or clears an item's checkbox and tells the host. */
  setChecked(viewId: string, handle: string, checked: boolean): void {
    const item = treesStore.get().trees[viewId]?.nodes[handle];
    if (!item?.checkbox) return;
    const state = checked ? 1 : 0;
    change(viewId, (t) => ({ nodes: { ...t.nodes, [handle]: { ...item, checkbox: { ...item.checkbox!, state } } } }));
    this.rpc.notify("tree.event", viewId, { type: "checkbox", items: [[handle, state]] });
  }

  /** Asks the host once per item for the fields it fills late (the tooltip) and merges those given. */
  async resolve(viewId: string, handle: string): Promise<void> {
    if (this.resolved.has(`${viewId}\n${handle}`)) return;
    this.resolved.add(`${viewId}\n${handle}`);
    const fields = await this.rpc.call<Partial<TreeItem> | null>("tree.resolve", viewId, handle).catch(() => null);
    if (!fields || typeof fields !== "object") return;
    const defined = Object.fromEntries(Object.entries(fields).filter(([, v]) => v !== undefined && v !== null));
    change(viewId, (t) => (t.nodes[handle] ? { nodes: { ...t.nodes, [handle]: { ...t.nodes[handle], ...defined } } } : {}));
  }

  collapseAll(viewId: string): void {
    const tree = treesStore.get().trees[viewId];
    if (!tree) return;
    for (const handle of tree.expanded) this.rpc.notify("tree.event", viewId, { type: "collapse", handle });
    change(viewId, () => ({ expanded: [] }));
  }

  visible(viewId: string, visible: boolean): void {
    this.rpc.notify("tree.event", viewId, { type: "visible", visible });
  }

  refresh(viewId: string, handles: string[] | null): void {
    const tree = treesStore.get().trees[viewId];
    if (!tree) return;
    if (!handles || handles.length === 0) return void this.load(viewId, "");
    const parents = new Set(handles.map((h) => tree.nodes[h]?.parent ?? ""));
    for (const parent of parents) void this.load(viewId, parent);
  }

  update(viewId: string, fields: Record<string, unknown>): void {
    change(viewId, (t) => ({ view: { ...t.view, ...fields } }));
  }

  /** Inserts the path from the root down, expands all but the last (the last too with `expand`), selects it. */
  reveal(viewId: string, items: TreeItem[], options: { select?: boolean; expand?: number }): void {
    if (!Array.isArray(items) || items.length === 0) return;
    const last = items[items.length - 1];
    change(viewId, (t) => {
      const nodes = { ...t.nodes };
      const children = { ...t.children };
      const expanded = new Set(t.expanded);
      for (const [index, item] of items.entries()) {
        nodes[item.handle] = item;
        const parent = item.parent ?? "";
        if (!(children[parent] ?? []).includes(item.handle)) children[parent] = [...(children[parent] ?? []), item.handle];
        if (index < items.length - 1 || (options.expand ?? 0) > 0) expanded.add(item.handle);
      }
      return { nodes, children, expanded: [...expanded], selection: options.select ? [last.handle] : t.selection };
    });
    if ((options.expand ?? 0) > 0) void this.load(viewId, last.handle);
    if (options.select) this.rpc.notify("tree.event", viewId, { type: "select", handles: [last.handle] });
  }
}

let current: TreeViews | null = null;

/** The trees of the running host; null while none runs. */
export const treeViews = () => current;

/** Serves the host's tree requests on a new connection; the returned function forgets its trees. */
export function bridgeTreeViews(rpc: Endpoint): () => void {
  const trees = new TreeViews(rpc);
  current = trees;
  rpc.on("tree.register", (viewId: string, extensionId: string, options: Record<string, unknown>) => trees.register(String(viewId), String(extensionId ?? ""), options));
  rpc.on("tree.unregister", (viewId: string) => trees.unregister(String(viewId)));
  rpc.on("tree.refresh", (viewId: string, handles: string[] | null) => trees.refresh(String(viewId), Array.isArray(handles) ? handles : null));
  rpc.on("tree.update", (viewId: string, fields: Record<string, unknown>) => trees.update(String(viewId), fields ?? {}));
  rpc.on("tree.reveal", (viewId: string, items: TreeItem[], options: { select?: boolean; expand?: number }) => trees.reveal(String(viewId), items, options ?? {}));
  return () => {
    if (current === trees) current = null;
    treesStore.set({ trees: {} });
  };
}
