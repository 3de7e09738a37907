// Commands registered by extensions, and the way to the workbench's commands.
import type { Endpoint } from "./rpc";
import type { CommandRefs } from "./commandRefs";
import { Disposable } from "./types";
import { Uri } from "./uri";

type CommandHandler = (...args: unknown[]) => unknown;

export class CommandRegistry {
  private readonly handlers = new Map<string, CommandHandler>();
  /** Called before an unknown command is sent on, so "onCommand:" activations can register it. */
  beforeUnknown: (id: string) => Promise<void> = async () => {};
  /** The extension's element behind a tree item the workbench names by view and handle. */
  treeElement: (viewId: string, handle: string) => unknown = () => undefined;

  constructor(private readonly rpc: Endpoint, private readonly refs: CommandRefs) {
    rpc.on("commands.execute", (id: string, args: unknown[]) => this.execute(id, ...reviveArguments(args, this.treeElement)));
    rpc.on("commands.executeRef", async (ref: number) => {
      const command = this.refs.get(ref);
      if (!command) throw new Error("That command is no longer available.");
      return this.execute(command.command, ...(command.arguments ?? []));
    });
  }

  register(id: string, handler: CommandHandler, thisArg?: unknown): Disposable {
    if (typeof id !== "string" || !id) throw new Error("A command needs an id.");
    if (this.handlers.has(id)) throw new Error(`command '${id}' already exists`);
    this.handlers.set(id, thisArg === undefined ? handler : handler.bind(thisArg));
    this.rpc.notify("commands.register", id, null);
    return new Disposable(() => {
      if (this.handlers.delete(id)) this.rpc.notify("commands.unregister", id);
    });
  }

  has(id: string): boolean {
    return this.handlers.has(id);
  }

  /** Runs a host command, else asks the workbench to run it. */
  async execute(id: string, ...args: unknown[]): Promise<unknown> {
    if (!this.handlers.has(id)) await this.beforeUnknown(id);
    const handler = this.handlers.get(id);
    if (handler) return handler(...args);
    return this.rpc.call("commands.execute", id, args.map(toWireArgument));
  }

  async list(filterInternal: boolean): Promise<string[]> {
    const workbench = ((await this.rpc.call("commands.list")) as string[] | null) ?? [];
    const all = [...new Set([...this.handlers.keys(), ...workbench])];
    return filterInternal ? all.filter((id) => !id.startsWith("_")) : all;
  }
}

// URIs cross in their object form, so the workbench can tell them from plain strings.
function toWireArgument(value: unknown): unknown {
  if (value instanceof Uri) return { $zuvo: "uri", value: value.toString() };
  if (Array.isArray(value)) return value.map(toWireArgument);
  return value;
}

// A tree item's action names its item as `{$zuvoTreeItem: handle, viewId}`: the command gets the
// extension's own element, as the extension handed it to its tree.
function reviveArguments(args: unknown, treeElement: (viewId: string, handle: string) => unknown): unknown[] {
  const list = Array.isArray(args) ? args : [];
  const revive = (value: unknown): unknown => {
    if (value && typeof value === "object" && (value as { $zuvo?: unknown }).$zuvo === "uri") return Uri.revive(value);
    const item = value as { $zuvoTreeItem?: unknown; viewId?: unknown } | null;
    if (item && typeof item === "object" && typeof item.$zuvoTreeItem === "string" && typeof item.viewId === "string") return treeElement(item.viewId, item.$zuvoTreeItem);
    if (Array.isArray(value)) return value.map(revive);
    return value;
  };
  return list.map(revive);
}
