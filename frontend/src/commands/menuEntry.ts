import type { MenuItem } from "../ui/contextMenu";
import { notify } from "../ui/notify";
import { commands } from "./registry";

/** A menu entry that runs a command; disabled while the command is missing or unavailable. */
export function commandMenuEntry(id: string, label?: string): Exclude<MenuItem, "separator"> {
  const command = commands.get(id);
  const chord = commands.effectiveChord(id);
  return {
    label: label ?? command?.title ?? id,
    shortcut: chord ? commands.chordLabel(chord) : undefined,
    disabled: !commands.available(id),
    run: () => void commands.runById(id).catch((error: unknown) => notify("error", error instanceof Error ? error.message : String(error))),
  };
}
