import { Loader2, Mic, MicOff } from "lucide-react";
import { type MouseEvent } from "react";
import { commands } from "../commands/registry";
import { useStore } from "../store/store";
import { openMenuAt, type MenuItem } from "../ui/contextMenu";
import { dictationStore } from "./dictationStore";
import { hotkeyLabel } from "./dictationState";
import { importTazuli, setDictationKey } from "./keyFlows";
import { toggleDictation } from "./install";
import { keepFocus } from "./keepFocus";

// The status bar's dictation item: a set-up menu until a key is stored, then a microphone that
// toggles a take and shows whether it listens or transcribes.

const MENU_ENTRY_PX = 26;

function openSetUpMenu(e: MouseEvent<HTMLElement>, tazuli: boolean): void {
  const items: MenuItem[] = [{ label: "Set Groq API Key…", run: () => void setDictationKey() }];
  if (tazuli) items.push({ label: "Use Tazuli's Key and Dictionary", run: () => void importTazuli() });
  items.push({ label: "Voice Settings", run: () => void commands.runById("workbench.action.openSettings", undefined, "voice.") });
  const r = e.currentTarget.getBoundingClientRect();
  openMenuAt(r.left, r.top - 4 - items.length * MENU_ENTRY_PX, items, { anchor: e.currentTarget });
}

export function DictationStatusItem() {
  const info = useStore(dictationStore, (s) => s.info);
  const phase = useStore(dictationStore, (s) => s.phase);
  if (!info) return null;
  if (!info.hasKey) {
    return (
      <button type="button" onMouseDown={keepFocus} className="zv-status-item" data-status="dictation" title="Dictation: set a Groq API key to talk to ZUVOFORGE"
        onClick={(e) => openSetUpMenu(e, info.tazuliHasKey)}>
        <MicOff size={13} /> Dictation: set up
      </button>
    );
  }
  const title = phase === "listening"
    ? "Listening: click to finish (what you say is typed where the cursor is)"
    : `Dictation: hold ${hotkeyLabel(info.hotkey)} and talk, or click here`;
  return (
    <button type="button" onMouseDown={keepFocus} className="zv-status-item" data-status="dictation"
      title={title} aria-label={title} onClick={() => void toggleDictation()}>
      {phase === "working" ? <Loader2 size={13} className="zv-dictation-spin" /> : <Mic size={13} color={phase === "listening" ? "#e5484d" : undefined} />}
      {phase === "listening" ? " Listening" : phase === "working" ? " Transcribing" : null}
    </button>
  );
}
