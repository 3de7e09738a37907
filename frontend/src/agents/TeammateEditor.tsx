import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { openDialog } from "../ipc/framework";
import type { AgentRun, TeammateInput } from "../ipc/memoryTypes";
import { firstRoot } from "../workspace/workspaceStore";
import { CATALOGUE_AGENTS } from "./agentCommands";
import { useInstalledAgents } from "../services/installedAgents";
import type { Teammate } from "./launchRequest";
import { saveTeammate } from "../services/teamStore";
import { charCount, clipChars } from "../base/chars";
import { BRIEF_MAX, briefNote, durationText, endText, NAME_MAX, relativeFolder, ROLE_MAX, SUGGESTED_ROLES, type EngineAbilities } from "./teamText";

// The dialog that creates or edits a teammate, with its launch history.

/** What the engine takes, from the detection when it ran, else from the catalogue's known flags. */
function abilities(id: string, detected: ReturnType<typeof useInstalledAgents>["detected"]): EngineAbilities & { installed: boolean; installHint: string | null } {
  const name = CATALOGUE_AGENTS.find((a) => a.id === id)?.name ?? id;
  const info = detected?.find((a) => a.id === id);
  if (info) return { name, acceptsBriefFlag: info.acceptsBriefFlag, acceptsPrompt: info.acceptsPrompt, acceptsModel: info.acceptsModel, installed: info.path !== null, installHint: info.installHint };
  return { name, acceptsBriefFlag: id === "claude", acceptsPrompt: id !== "aider", acceptsModel: id !== "opencode", installed: detected === null, installHint: null };
}

function History({ id }: { id: number }) {
  const [runs, setRuns] = useState<AgentRun[] | null>(null);
  useEffect(() => {
    void api.memory.rosterRuns({ id, limit: 20 }).then(setRuns, () => setRuns([]));
  }, [id]);
  if (runs === null) return <div className="zv-empty-note">Loading…</div>;
  if (runs.length === 0) return <div className="zv-empty-note">Never launched.</div>;
  return (
    <table className="zv-team-runs">
      <tbody>
        {runs.map((r) => (
          <tr key={r.id} data-run={r.id}>
            <td>{new Date(r.startedMs).toLocaleString()}</td>
            <td>{durationText(r)}</td>
            <td>{endText(r)}</td>
            <td className="zv-team-task" title={r.task ?? ""}>{r.task ?? "—"}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function TeammateEditor({ teammate, onClose }: { teammate: Teammate | null; onClose: () => void }) {
  const { detected, installed } = useInstalledAgents();
  const [input, setInput] = useState<TeammateInput>(() =>
    teammate
      ? { id: teammate.id, name: teammate.name, role: teammate.role, engine: teammate.engine, brief: teammate.brief, folder: teammate.folder, model: teammate.model ?? "" }
      : { id: null, name: "", role: "", engine: installed[0]?.id ?? "claude", brief: "", folder: "", model: "" },
  );
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const nameField = useRef<HTMLInputElement>(null);
  useEffect(() => nameField.current?.focus(), []);
  const engine = abilities(input.engine, detected);
  const note = briefNote(engine);
  const set = (patch: Partial<TeammateInput>) => setInput((current) => ({ ...current, ...patch }));
  const root = firstRoot();

  const pickFolder = async () => {
    if (!root) return;
    const chosen = await openDialog({ directory: true, multiple: false, title: "Starting folder", defaultPath: root });
    if (typeof chosen !== "string") return;
    const relative = relativeFolder(root, chosen);
    if (relative === null) setError("The folder must be inside the open workspace.");
    else set({ folder: relative });
  };
  const save = async () => {
    if (saving || input.name.trim() === "") return;
    setSaving(true);
    setError(null);
    try {
      await saveTeammate(input);
      onClose();
    } catch (e) {
      setError(errorMessage(e));
      setSaving(false);
    }
  };

  // The editor covers the window from the body: where it is opened, a side bar, is a layout boundary
  // that would hold its fixed layer.
  return createPortal(
    <div className="zv-dialog-layer" onMouseDown={(e) => e.target === e.currentTarget && onClose()} onKeyDown={(e) => e.key === "Escape" && onClose()}>
      <div className="zv-dialog zv-team-editor" role="dialog" aria-label={teammate ? `Edit ${teammate.name}` : "New teammate"}>
        <div className="zv-dialog-title">{teammate ? `Edit ${teammate.name}` : "New teammate"}</div>
        <div className="zv-team-grid">
          <label>Name<input ref={nameField} value={input.name} maxLength={NAME_MAX} placeholder="e.g. Rex" onChange={(e) => set({ name: clipChars(e.target.value, NAME_MAX) })} /></label>
          <label>Role<input value={input.role} list="zv-team-roles" placeholder="e.g. Review" onChange={(e) => set({ role: clipChars(e.target.value, ROLE_MAX) })} /></label>
          <datalist id="zv-team-roles">{SUGGESTED_ROLES.map((r) => <option key={r} value={r} />)}</datalist>
          <label>Engine
            <select value={input.engine} onChange={(e) => set({ engine: e.target.value })}>
              {CATALOGUE_AGENTS.map((a) => <option key={a.id} value={a.id}>{a.name}{abilities(a.id, detected).installed ? "" : " (not installed)"}</option>)}
            </select>
          </label>
          <label>Model
            <input value={engine.acceptsModel ? input.model : ""} disabled={!engine.acceptsModel} placeholder={engine.acceptsModel ? "engine default" : "not configurable from ZUVO"} onChange={(e) => set({ model: e.target.value })} />
          </label>
        </div>
        {!engine.installed && <div className="zv-team-amber">{`${engine.name} is not installed on this machine (${engine.installHint ?? "see its documentation"}). You can save the teammate and launch it later.`}</div>}
        <label className="zv-team-wide">Starting folder (inside the workspace)
          <span className="zv-team-row">
            <input value={input.folder} placeholder="workspace root" onChange={(e) => set({ folder: e.target.value })} />
            <button type="button" className="zv-btn" disabled={!root} title={root ? "Pick a folder in the workspace" : "Open a folder first"} onClick={() => void pickFolder()}>Pick…</button>
          </span>
        </label>
        <label className="zv-team-wide">
          <span className="zv-team-row"><span>Brief</span><span className="zv-count">{`${charCount(input.brief)} / ${BRIEF_MAX}`}</span></span>
          <textarea value={input.brief} rows={6} disabled={note.warning && input.brief === ""} placeholder="Standing instructions: what this teammate is responsible for, conventions to follow, what to avoid."
            onChange={(e) => set({ brief: clipChars(e.target.value, BRIEF_MAX) })} />
        </label>
        <div className={note.warning ? "zv-team-amber" : "zv-team-note"}>{note.text}</div>
        {teammate && (
          <div className="zv-team-wide">
            <div className="zv-section-title">History</div>
            <History id={teammate.id} />
          </div>
        )}
        {error && <div className="zv-dialog-error">{error}</div>}
        <div className="zv-dialog-buttons">
          <button type="button" className="zv-btn" onClick={onClose}>Cancel</button>
          <button type="button" className="zv-btn zv-btn-primary" disabled={saving || input.name.trim() === ""} onClick={() => void save()}>{teammate ? "Save" : "Create teammate"}</button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
