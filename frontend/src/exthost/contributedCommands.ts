import type { CommandRegistry, WorkbenchCommand } from "../commands/registry";
import { whenHolds } from "./contextKeys";

// The commands enabled extensions declare, in the palette before their extension runs: a command
// shows when its `enablement` and the "commandPalette" menu's `when` hold, and runs in the host.

interface DeclaredCommand {
  command?: unknown;
  title?: unknown;
  category?: unknown;
  enablement?: unknown;
}

/** A manifest's text: a string, or a localized `{value, original}`. */
export const text = (value: unknown): string | undefined => {
  if (typeof value === "string") return value;
  const v = value as { value?: unknown; original?: unknown } | null;
  return typeof v?.value === "string" ? v.value : typeof v?.original === "string" ? v.original : undefined;
};

export function declaredCommands(manifests: readonly unknown[], run: (id: string, args: unknown[]) => unknown): WorkbenchCommand[] {
  const out: WorkbenchCommand[] = [];
  const seen = new Set<string>();
  for (const manifest of manifests) {
    const contributes = (manifest as { contributes?: { commands?: unknown; menus?: { commandPalette?: unknown } } } | null)?.contributes;
    const palette = Array.isArray(contributes?.menus?.commandPalette) ? (contributes!.menus!.commandPalette as { command?: unknown; when?: unknown }[]) : [];
    const list = Array.isArray(contributes?.commands) ? contributes!.commands : contributes?.commands ? [contributes.commands] : [];
    for (const declared of list as DeclaredCommand[]) {
      const id = declared?.command;
      const title = text(declared?.title);
      if (typeof id !== "string" || !title || seen.has(id)) continue;
      seen.add(id);
      const entry = palette.find((p) => p?.command === id);
      const menuWhen = typeof entry?.when === "string" ? entry.when : undefined;
      const enablement = typeof declared.enablement === "string" ? declared.enablement : undefined;
      out.push({
        id,
        title,
        category: text(declared.category),
        hidden: menuWhen?.trim() === "false",
        when: () => whenHolds(enablement) && whenHolds(menuWhen),
        run: (_target, ...args) => run(id, args),
      });
    }
  }
  return out;
}

/** Replaces the previous round's declared commands with this one's; the answer unregisters them. */
export function applyDeclaredCommands(registry: CommandRegistry, previous: readonly string[], next: WorkbenchCommand[]): string[] {
  registry.unregister([...previous]);
  registry.register(next);
  return next.map((c) => c.id);
}
