import { Check, Loader2, Mic, X } from "lucide-react";
import { api } from "../ipc/api";
import { useStore } from "../store/store";
import { dictationStore } from "./dictationStore";
import { hotkeyLabel, levelBars } from "./dictationState";
import { keepFocus } from "./keepFocus";
import "./voice.css";

// The title bar's pill while a take listens or is transcribed, or while its note shows.

export function DictationPill() {
  const phase = useStore(dictationStore, (s) => s.phase);
  const trigger = useStore(dictationStore, (s) => s.trigger);
  const level = useStore(dictationStore, (s) => s.level);
  const note = useStore(dictationStore, (s) => s.note);
  const hotkey = useStore(dictationStore, (s) => s.info?.hotkey);
  if (phase === "idle" && !note) return null;
  return (
    <div className="zv-dictation-pill" role="status" aria-live="polite" data-phase={phase}>
      {phase === "listening" && (
        <>
          <Mic size={14} className="zv-dictation-mic" />
          <span className="zv-dictation-level" aria-hidden="true">
            {levelBars(level).map((height, i) => <span key={i} style={{ height }} />)}
          </span>
          <span className="zv-dictation-text">Listening</span>
          <span className="zv-dictation-hint">{trigger === "hotkey" ? `let go of ${hotkeyLabel(hotkey)} when done` : "click ✓ when done"}</span>
          {trigger === "button" && (
            <button type="button" onMouseDown={keepFocus} className="zv-icon-btn" title="Done: type what I said" aria-label="Done: type what I said"
              onClick={() => void api.voice.dictationStop()}>
              <Check size={14} />
            </button>
          )}
        </>
      )}
      {phase === "working" && (
        <>
          <Loader2 size={14} className="zv-dictation-spin" />
          <span className="zv-dictation-text">Transcribing…</span>
        </>
      )}
      {phase === "idle" && note && <span className={`zv-dictation-text${note.kind === "error" ? " zv-dictation-error" : ""}`}>{note.text}</span>}
      {phase !== "idle" && (
        <button type="button" onMouseDown={keepFocus} className="zv-icon-btn" title="Drop this take" aria-label="Drop this take" onClick={() => void api.voice.dictationCancel()}>
          <X size={14} />
        </button>
      )}
    </div>
  );
}
