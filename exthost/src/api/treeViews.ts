// Tree views: the workbench asks for children by handle ("tree.children", "tree.resolve") and
// reports expansion, selection, checkboxes and visibility ("tree.event").
import type { Host } from "../host";
import type { LoadedExtension } from "../extensions";
import { Emitter } from "../event";
import { toMarkdown, toWireCommand } from "../convert";
import { Disposable, MarkdownString, ThemeIcon, TreeItem, Uri } from "../types";

interface TreeProvider {
  getTreeItem(element: unknown): TreeItem | PromiseLike<TreeItem>;
  getChildren(element?: unknown): unknown[] | null | undefined | PromiseLike<unknown[] | null | undefined>;
  getParent?(element: unknown): unknown;
  resolveTreeItem?(item: TreeItem, element: unknown, token: unknown): TreeItem | PromiseLike<TreeItem>;
  onDidChangeTreeData?: (listener: (e: unknown) => unknown) => { dispose(): void };
}

type TreeEvent =
  | { type: "expand" | "collapse"; handle: string }
  | { type: "select"; handles: string[] }
  | { type: "checkbox"; items: [string, number][] }
  | { type: "visible"; visible: boolean };

function iconOf(value: unknown): Record<string, unknown> {
  if (value instanceof ThemeIcon) return { icon: { id: value.id, color: value.color?.id } };
  const path = (v: unknown) => (v instanceof Uri ? v.fsPath : typeof v === "string" ? v : undefined);
  if (value && typeof value === "object" && "light" in value) return { iconPath: { light: path((value as any).light), dark: path((value as any).dark) } };
  const single = path(value);
  return single ? { iconPath: { light: single, dark: single } } : {};
}

export class Tree {
  private readonly elements = new Map<string, unknown>();
  private readonly handles = new Map<unknown, string>();
  private readonly parents = new Map<string, string | null>();
  readonly expanded = new Emitter<{ element: unknown }>();
  readonly collapsed = new Emitter<{ element: unknown }>();
  readonly selectionChanged = new Emitter<{ selection: unknown[] }>();
  readonly checkboxChanged = new Emitter<{ items: [unknown, number][] }>();
  readonly visibilityChanged = new Emitter<{ visible: boolean }>();
  selection: unknown[] = [];
  visible = false;
  private readonly fields: Record<string, unknown> = {};
  private readonly subscription: { dispose(): void } | undefined;

  constructor(private readonly host: Host, private readonly trees: Map<string, Tree>, readonly viewId: string, private readonly provider: TreeProvider, extension: LoadedExtension | undefined, options: Record<string, unknown>) {
    host.rpc.notify("tree.register", viewId, extension?.id ?? "", options);
    this.subscription = provider.onDidChangeTreeData?.((change) => {
      const changed = change === undefined || change === null ? null : (Array.isArray(change) ? change : [change]).map((e) => this.handles.get(e)).filter((h): h is string => !!h);
      host.rpc.notify("tree.refresh", viewId, changed);
    });
  }

  element(handle: string): unknown {
    return this.elements.get(handle);
  }

  async children(handle: string | null): Promise<unknown[]> {
    const parent = handle === null ? undefined : this.elements.get(handle);
    if (handle !== null && parent === undefined) return [];
    const children = (await this.provider.getChildren(parent)) ?? [];
    return Promise.all(children.map(async (element, index) => this.wire(element, await this.provider.getTreeItem(element), handle, index)));
  }

  private wire(element: unknown, item: TreeItem, parent: string | null, index: number) {
    const anyItem = item as any;
    const label = typeof anyItem.label === "object" && anyItem.label ? anyItem.label.label : (anyItem.label ?? (item.resourceUri ? item.resourceUri.path.split("/").pop() : ""));
    const handle = typeof anyItem.id === "string" ? `i:${anyItem.id}` : `${parent ?? ""}/${index}:${label}`;
    const previous = this.elements.get(handle);
    if (previous !== undefined && previous !== element) this.handles.delete(previous);
    this.elements.set(handle, element);
    this.handles.set(element, handle);
    this.parents.set(handle, parent);
    return {
      handle,
      parent,
      label,
      highlights: typeof anyItem.label === "object" ? anyItem.label?.highlights : undefined,
      description: typeof anyItem.description === "string" ? anyItem.description : anyItem.description === true ? "" : undefined,
      tooltip: anyItem.tooltip instanceof MarkdownString ? toMarkdown(anyItem.tooltip) : anyItem.tooltip,
      ...iconOf(anyItem.iconPath),
      resourceUri: item.resourceUri?.toString(),
      collapsibleState: item.collapsibleState ?? 0,
      contextValue: anyItem.contextValue,
      command: anyItem.command ? { id: anyItem.command.command, ref: toWireCommand(anyItem.command, this.host.refs)!.arguments[1] } : undefined,
      checkbox: anyItem.checkboxState === undefined ? undefined : typeof anyItem.checkboxState === "number" ? { state: anyItem.checkboxState } : { state: anyItem.checkboxState.state, tooltip: anyItem.checkboxState.tooltip },
    };
  }

  async resolve(handle: string, token: unknown): Promise<unknown> {
    const element = this.elements.get(handle);
    if (element === undefined || !this.provider.resolveTreeItem) return null;
    const item = await this.provider.getTreeItem(element);
    const resolved = (await this.provider.resolveTreeItem(item, element, token)) ?? item;
    const wire = this.wire(element, resolved, this.parents.get(handle) ?? null, 0);
    return { tooltip: wire.tooltip, command: wire.command };
  }

  event(event: TreeEvent): void {
    switch (event.type) {
      case "expand":
      case "collapse": {
        const element = this.elements.get(event.handle);
        if (element !== undefined) (event.type === "expand" ? this.expanded : this.collapsed).fire({ element });
        return;
      }
      case "select":
        this.selection = event.handles.map((h) => this.elements.get(h)).filter((e) => e !== undefined);
        return this.selectionChanged.fire({ selection: this.selection });
      case "checkbox":
        return this.checkboxChanged.fire({ items: event.items.filter(([h]) => this.elements.has(h)).map(([h, state]) => [this.elements.get(h), state]) });
      case "visible":
        this.visible = event.visible === true;
        return this.visibilityChanged.fire({ visible: this.visible });
    }
  }

  update(field: string, value: unknown): void {
    this.fields[field] = value;
    this.host.rpc.notify("tree.update", this.viewId, { [field]: value instanceof MarkdownString ? value.value : value });
  }

  field(name: string): unknown {
    return this.fields[name];
  }

  /** Reveals an element: the path from the root down is sent, found through `getParent`. */
  async reveal(element: unknown, options: { select?: boolean; focus?: boolean; expand?: boolean | number } = {}): Promise<void> {
    if (!this.provider.getParent) throw new Error("Revealing an item needs the tree data provider's getParent.");
    const path: unknown[] = [];
    for (let current: unknown = element; current !== undefined && current !== null; current = await this.provider.getParent(current)) path.unshift(current);
    const items = [];
    let parent: string | null = null;
    for (const [index, node] of path.entries()) {
      const wire = this.wire(node, await this.provider.getTreeItem(node), parent, index);
      items.push(wire);
      parent = wire.handle;
    }
    const expand = options.expand === true ? 1 : typeof options.expand === "number" ? options.expand : 0;
    this.host.rpc.notify("tree.reveal", this.viewId, items, { select: options.select !== false, focus: options.focus === true, expand });
  }

  dispose(): void {
    this.subscription?.dispose();
    this.trees.delete(this.viewId);
    this.host.rpc.notify("tree.unregister", this.viewId);
  }
}

export function attachTrees(host: Host, trees: Map<string, Tree>): void {
  host.rpc.on("tree.children", (viewId: string, handle: string | null) => trees.get(viewId)?.children(handle ?? null) ?? []);
  host.rpc.on("tree.resolve", (viewId: string, handle: string, token: unknown) => trees.get(viewId)?.resolve(handle, token) ?? null);
  host.rpc.on("tree.event", (viewId: string, event: TreeEvent) => trees.get(viewId)?.event(event));
}

export function createTreeView(host: Host, trees: Map<string, Tree>, extension: LoadedExtension | undefined, viewId: string, options: { treeDataProvider: TreeProvider; showCollapseAll?: boolean; canSelectMany?: boolean; manageCheckboxStateManually?: boolean }) {
  if (trees.has(viewId)) throw new Error(`A tree for the view ${viewId} is already registered.`);
  const tree = new Tree(host, trees, viewId, options.treeDataProvider, extension, { showCollapseAll: options.showCollapseAll === true, canSelectMany: options.canSelectMany === true, manageCheckboxStateManually: options.manageCheckboxStateManually === true });
  trees.set(viewId, tree);
  const view: any = {
    onDidExpandElement: tree.expanded.event,
    onDidCollapseElement: tree.collapsed.event,
    onDidChangeSelection: tree.selectionChanged.event,
    onDidChangeCheckboxState: tree.checkboxChanged.event,
    onDidChangeVisibility: tree.visibilityChanged.event,
    get selection() { return tree.selection; },
    get visible() { return tree.visible; },
    reveal: (element: unknown, revealOptions?: any) => tree.reveal(element, revealOptions),
    dispose: () => tree.dispose(),
  };
  for (const field of ["message", "title", "description", "badge"]) {
    Object.defineProperty(view, field, { get: () => tree.field(field), set: (value) => tree.update(field, value), enumerable: true });
  }
  return view;
}

export function registerTreeDataProvider(host: Host, trees: Map<string, Tree>, extension: LoadedExtension | undefined, viewId: string, provider: TreeProvider): Disposable {
  const view = createTreeView(host, trees, extension, viewId, { treeDataProvider: provider });
  return new Disposable(() => view.dispose());
}
