// What a recognised phrase does here and now, and what the user is told about it.
import type { Intent } from "./phrases";

export interface VoiceAction {
  said: string;
  refused?: boolean;
  run?: () => unknown;
}

// What planning needs of the window at the moment of the phrase.
export interface VoiceContext {
  dialogOpen: boolean;
  paletteOpen: boolean;
  typing: boolean;
  // The command when it is registered and its condition holds.
  availableCommand: (id: string) => (() => unknown) | null;
  openPalette: (query: string) => void;
  insertText: (text: string) => void;
}

// Null: the phrase is not an action here (text goes where the cursor is instead).
export function planAction(intent: Intent, context: VoiceContext): VoiceAction | null {
  if (context.dialogOpen) {
    if (intent.kind === "text") return null;
    return { said: "Answer the dialog first: say “yes” or “no”", refused: true };
  }
  if (context.paletteOpen && intent.kind === "text") return null;
  switch (intent.kind) {
    case "command": {
      const run = context.availableCommand(intent.id);
      return run ? { said: intent.what, run } : { said: `${intent.what} is not available now`, refused: true };
    }
    case "palette":
      return { said: "Command palette", run: () => context.openPalette(intent.query) };
    case "text":
      return null;
    default:
      return null;
  }
}
