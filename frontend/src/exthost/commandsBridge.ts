import type { CommandRegistry } from "../commands/registry";
import type { CancelToken } from "./cancellation";
import type { Endpoint } from "./endpoint";

// Extension commands in the workbench's registry, and the workbench's commands for extensions.

export interface ContributedCommand {
  title: string;
  category?: string;
}

/** A URI an extension passes crosses as `{$zuvo:"uri", value}`; the workbench's commands take paths. */
export function reviveArgument(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(reviveArgument);
  if (value && typeof value === "object" && (value as { $zuvo?: unknown }).$zuvo === "uri") {
    const text = String((value as { value?: unknown }).value ?? "");
    if (!text.startsWith("file://")) return text;
    try {
      return decodeURIComponent(text.slice("file://".length));
    } catch {
      return text;
    }
  }
  return value;
}

export function bridgeCommands(rpc: Endpoint, registry: CommandRegistry, contributed: (id: string) => ContributedCommand | null): () => void {
  const registered = new Set<string>();
  // A declared command is in the registry already and runs in the host; the others are added
  // hidden, so keys and other extensions can run them.
  rpc.on("commands.register", (id: unknown) => {
    if (typeof id !== "string" || id === "" || registered.has(id) || contributed(id) || registry.get(id)) return;
    registered.add(id);
    registry.register([{ id, title: id, hidden: true, run: (_target, ...args) => rpc.call("commands.execute", id, args) }]);
  });
  rpc.on("commands.unregister", (id: unknown) => {
    if (typeof id !== "string" || !registered.delete(id)) return;
    registry.unregister([id]);
  });
  rpc.on("commands.execute", async (id: unknown, args: unknown, _token?: CancelToken) => {
    const command = typeof id === "string" ? registry.get(id) : undefined;
    if (!command) throw new Error(`command '${String(id)}' not found`);
    const list = Array.isArray(args) ? args.map(reviveArgument) : [];
    return (await command.run(undefined, ...list)) ?? null;
  });
  rpc.on("commands.list", () => registry.list().map((c) => c.id));
  return () => {
    registry.unregister([...registered]);
    registered.clear();
  };
}

/** The title and category an enabled extension's manifest gives a command, when any does. */
export function contributedCommand(manifests: readonly unknown[], id: string): ContributedCommand | null {
  for (const manifest of manifests) {
    const list = (manifest as { contributes?: { commands?: unknown } } | null)?.contributes?.commands;
    for (const entry of Array.isArray(list) ? list : [list]) {
      const c = entry as { command?: unknown; title?: unknown; category?: unknown } | null;
      if (c?.command !== id) continue;
      const title = typeof c.title === "string" ? c.title : (c.title as { value?: unknown } | undefined)?.value;
      if (typeof title !== "string") continue;
      return { title, category: typeof c.category === "string" ? c.category : undefined };
    }
  }
  return null;
}
