import { useMemo, useState } from "react";
import { chordOfEvent } from "../commands/chords";
import { commands, type WorkbenchCommand } from "../commands/registry";
import { useRegistryVersion } from "../commands/useRegistry";
import { setKeybinding } from "../settings/useSettings";

// The key bindings of every command, with a recorder that takes the next chord pressed.

export function shortcutRows(list: WorkbenchCommand[], search: string, chordText: (id: string) => string): WorkbenchCommand[] {
  const q = search.toLowerCase();
  return list
    .filter((c) => !c.hidden || !!c.keybinding)
    .sort((a, b) => (a.category ?? "").localeCompare(b.category ?? "") || a.title.localeCompare(b.title))
    .filter((c) => q.length === 0 || c.title.toLowerCase().includes(q) || c.id.includes(q) || chordText(c.id).toLowerCase().includes(q));
}

function Recorder({ command, onDone }: { command: WorkbenchCommand; onDone: () => void }) {
  return (
    <input
      className="zv-input zv-recorder"
      readOnly
      autoFocus
      data-keybinding-recorder=""
      value=""
      placeholder="Press desired keys… (Esc cancels)"
      aria-label={`New key binding for ${command.title}`}
      onBlur={onDone}
      onKeyDown={(e) => {
        e.preventDefault();
        e.stopPropagation();
        if (e.key === "Escape") return onDone();
        const chord = chordOfEvent(e.nativeEvent, commands.layoutMap());
        if (chord === null) return;
        onDone();
        void setKeybinding(command.id, chord);
      }}
    />
  );
}

export function ShortcutsTab({ search }: { search: string }) {
  const version = useRegistryVersion();
  const [recording, setRecording] = useState<string | null>(null);
  const label = (id: string) => {
    const chord = commands.effectiveChord(id);
    return chord ? commands.chordLabel(chord) : "";
  };
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const rows = useMemo(() => shortcutRows(commands.list(), search, (id) => `${commands.effectiveChord(id) ?? ""} ${label(id)}`), [version, search]);
  return (
    <table className="zv-shortcuts">
      <thead>
        <tr><th>Command</th><th>Keybinding</th><th /></tr>
      </thead>
      <tbody>
        {rows.map((c) => {
          const chord = label(c.id);
          const conflicts = commands.conflicts(c.id).map((id) => commands.get(id)?.title ?? id);
          return (
            <tr key={c.id} data-command={c.id}>
              <td>
                {c.category && <span className="zv-muted">{c.category}: </span>}
                {c.title}
                <div className="zv-shortcut-id">{c.id}</div>
              </td>
              <td>
                {recording === c.id ? (
                  <Recorder command={c} onDone={() => setRecording(null)} />
                ) : (
                  <button type="button" className="zv-chord-btn" title="Click to change" onClick={() => setRecording(c.id)}>
                    {chord || <span className="zv-faint">unbound</span>}
                  </button>
                )}
                {conflicts.length > 0 && <div className="zv-shortcut-conflict">Also bound to: {conflicts.join(", ")}</div>}
              </td>
              <td className="zv-shortcut-actions">
                {chord && <button type="button" className="zv-link-btn" onClick={() => void setKeybinding(c.id, "")}>Remove</button>}
                {commands.hasOverride(c.id) && <button type="button" className="zv-link-btn" onClick={() => void setKeybinding(c.id, undefined)}>Reset</button>}
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
