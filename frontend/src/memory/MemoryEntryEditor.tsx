import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { MemoryEntry, MemoryKind, MemoryScope } from "../ipc/memoryTypes";
import { notify } from "../ui/notify";
import { charCount, clipChars } from "../base/chars";
import { loadMemory } from "./memoryStore";
import { COUNTER_FROM, EDITOR_KINDS, KINDS, redactionWarning, TEXT_MAX } from "./memoryText";

// The inline editor of one entry: a new one of a scope, or an existing one.

export type EditTarget = { entry: MemoryEntry } | { scope: MemoryScope; scopeId: string | null };

export function MemoryEntryEditor({ target, onClose, onWarning }: { target: EditTarget; onClose: () => void; onWarning: (text: string) => void }) {
  const existing = "entry" in target ? target.entry : null;
  const [text, setText] = useState(existing?.text ?? "");
  const [kind, setKind] = useState<MemoryKind>(existing?.kind ?? "note");
  const [saving, setSaving] = useState(false);
  const area = useRef<HTMLTextAreaElement>(null);
  useEffect(() => area.current?.focus(), []);
  const count = charCount(text);
  const blank = text.trim() === "";

  const save = async () => {
    if (blank || saving) return;
    setSaving(true);
    try {
      const saved = existing
        ? await api.memory.memoryUpdate({ id: existing.id, kind, text })
        : await api.memory.memoryAdd({ scope: (target as { scope: MemoryScope }).scope, scopeId: (target as { scopeId: string | null }).scopeId, kind, text });
      const warning = redactionWarning(saved.redacted);
      if (warning) onWarning(warning);
      await loadMemory();
      onClose();
    } catch (error) {
      notify("error", `The memory entry was not saved: ${errorMessage(error)}`);
      setSaving(false);
    }
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key === "Escape") {
      event.preventDefault();
      onClose();
    } else if (event.key === "Enter" && event.ctrlKey) {
      event.preventDefault();
      void save();
    }
  };

  return (
    <div className="zv-mem-editor" onKeyDown={onKey}>
      <textarea
        ref={area}
        className="zv-mem-text-input"
        value={text}
        rows={4}
        placeholder="e.g. Use npm, not yarn. Run the tests with npm test."
        aria-label="Memory entry text"
        onChange={(e) => setText(clipChars(e.target.value, TEXT_MAX))}
      />
      <div className="zv-mem-kinds" role="radiogroup" aria-label="Kind">
        {EDITOR_KINDS.map((k) => (
          <button key={k} type="button" role="radio" aria-checked={kind === k} className={`zv-mem-kind-btn${kind === k ? " zv-active" : ""}`} title={KINDS[k].tip} onClick={() => setKind(k)}>
            {KINDS[k].label}
          </button>
        ))}
      </div>
      <div className="zv-mem-editor-foot">
        <span className="zv-mem-hint">{count > COUNTER_FROM ? `${count} / ${TEXT_MAX}` : "Ctrl+Enter saves"}</span>
        <button type="button" className="zv-btn" onClick={onClose}>Cancel</button>
        <button type="button" className="zv-btn zv-btn-primary" disabled={blank || saving} onClick={() => void save()}>Save</button>
      </div>
    </div>
  );
}
