import type { MenuItem } from "../ui/contextMenu";
import { notify } from "../ui/notify";
import { commands, type CommandTarget } from "./registry";

/** A menu entry that runs a command; disabled while the command is missing or unavailable. */
export function commandMenuEntry(id: string, label?: string, target?: CommandTarget): Exclude<MenuItem, "separator"> {
  const command = commands.get(id);
  const chord = commands.effectiveChord(id);
  return {
    label: label ?? command?.title ?? id,
    shortcut: chord ? commands.chordLabel(chord) : undefined,
    disabled: !commands.available(id),
    run: () => void commands.runById(id, target).catch((error: unknown) => notify("error", error instanceof Error ? error.message : String(error))),
  };
}
