import { Loader2, Mic } from "lucide-react";
import { useStore } from "../store/store";
import type { DictationButtonProps } from "../ui/dictationButton";
import { dictationStore } from "./dictationStore";
import { hotkeyLabel } from "./dictationState";
import { toggleDictation } from "./install";
import { keepFocus } from "./keepFocus";

// A composer's microphone: the click gives the composer's input the keyboard and starts a take
// (its text is typed there), or finishes the take that listens.

export function composerMicTitle(phase: string, hotkey: string | undefined): string {
  return phase === "listening" ? "Done: type what I said" : `Dictate (or hold ${hotkeyLabel(hotkey)} in any window)`;
}

export function ComposerMicButton({ focusInput }: DictationButtonProps) {
  const phase = useStore(dictationStore, (s) => s.phase);
  const hotkey = useStore(dictationStore, (s) => s.info?.hotkey);
  const title = composerMicTitle(phase, hotkey);
  return (
    <button type="button" className="zv-icon-btn zv-composer-mic" data-phase={phase} title={title} aria-label={title}
      onMouseDown={keepFocus}
      onClick={() => {
        if (phase !== "listening") focusInput();
        void toggleDictation();
      }}>
      {phase === "working" ? <Loader2 size={15} className="zv-dictation-spin" /> : <Mic size={15} color={phase === "listening" ? "#e5484d" : undefined} />}
    </button>
  );
}
