import { Pencil, Play, Plus, Trash2, Type } from "lucide-react";
import { useEffect } from "react";
import { errorMessage } from "../ipc/errors";
import { useSessions } from "../sessions/useSessions";
import { useStore } from "../store/store";
import { confirm, prompt } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { CATALOGUE_AGENTS } from "./agentCommands";
import { useInstalledAgents } from "../services/installedAgents";
import { launchTeammate } from "./launchAgents";
import type { Teammate } from "./launchRequest";
import { revealSession } from "../sessions/revealSession";
import { TeammateEditor } from "./TeammateEditor";
import { openTeammateEditor, teamEditorStore as editorStore } from "./teamEditorStore";
import { loadTeam, removeTeammate, useTeam } from "../services/teamStore";
import { plural } from "../base/format";
import { teammateLine } from "./teamText";

// The Team side view: the teammates with their running sessions, launching and editing them.

function engineName(id: string): string {
  return CATALOGUE_AGENTS.find((a) => a.id === id)?.name ?? id;
}

async function askTask(t: Teammate): Promise<void> {
  const task = await prompt(`Task for ${t.name}`, {
    message: "Sent as the first message of a new session.",
    placeholder: "e.g. Review the changes in src/parser for edge cases",
    validate: (text) => (text.trim() === "" ? "Enter a task, or use Launch to start without one" : null),
  });
  if (task !== null && task.trim() !== "") await launchTeammate(t, task);
}

async function deleteTeammate(t: Teammate): Promise<void> {
  const runs = t.runCount ?? 0;
  const ok = await confirm(`Delete ${t.name}?`, `${t.name} and the history of ${plural(runs, "launch", "launches")} are removed. Running sessions keep running.`, { confirmLabel: "Delete", danger: true });
  if (!ok) return;
  try {
    await removeTeammate(t.id);
  } catch (error) {
    notify("error", `Could not delete ${t.name}: ${errorMessage(error)}`);
  }
}

function Card({ t, now }: { t: Teammate; now: number }) {
  const { detected, installed } = useInstalledAgents();
  const sessions = useSessions((s) => s.sessions).filter((s) => s.profileId === t.id && s.running);
  const agent = detected?.find((a) => a.id === t.engine);
  const missing = detected !== null && !installed.some((a) => a.id === t.engine);
  const takesTask = agent ? agent.acceptsPrompt : t.engine !== "aider";
  const missingText = `${engineName(t.engine)} is not installed`;
  return (
    <div className="zv-team-card" data-teammate={t.name}>
      <div className="zv-team-card-head">
        <span className={`zv-entry-dot ${missing ? "" : "zv-dot-ok"}`} aria-hidden />
        <span className="zv-team-name">{t.name}</span>
        {t.role && <span className="zv-team-role">{t.role}</span>}
        <span className="zv-team-actions">
          <button type="button" className="zv-icon-btn" disabled={missing} title={missing ? missingText : `Launch ${t.name}`} aria-label={`Launch ${t.name}`} onClick={() => void launchTeammate(t)}><Play size={14} /></button>
          <button type="button" className="zv-icon-btn" disabled={missing || !takesTask} title={missing ? missingText : `Launch ${t.name} with a task…`} aria-label={`Launch ${t.name} with a task…`} onClick={() => void askTask(t)}><Type size={14} /></button>
          <button type="button" className="zv-icon-btn" title="Edit" aria-label={`Edit ${t.name}`} onClick={() => openTeammateEditor(t)}><Pencil size={14} /></button>
          <button type="button" className="zv-icon-btn" title="Delete" aria-label={`Delete ${t.name}`} onClick={() => void deleteTeammate(t)}><Trash2 size={14} /></button>
        </span>
      </div>
      <div className="zv-team-line" title={t.brief}>{teammateLine(t, engineName(t.engine), now)}</div>
      {sessions.map((s) => (
        <button key={s.id} type="button" className="zv-link-btn zv-team-session" onClick={() => revealSession(s)}>{`#${s.id} ${s.title}`}</button>
      ))}
    </div>
  );
}

export function TeamView() {
  const teammates = useTeam((s) => s.teammates);
  const editor = useStore(editorStore, (s) => s);
  const running = useSessions((s) => s.sessions.filter((x) => x.profileId !== null && x.running).map((x) => x.id).join(","));
  useEffect(() => void useSessions.detectAgents(false), []);
  useEffect(() => void loadTeam(), [running, editor.open]);
  const now = Date.now();
  return (
    <div className="zv-team-view">
      {teammates === null && <div className="zv-empty-note">Loading…</div>}
      {teammates !== null && teammates.length === 0 && (
        <div className="zv-empty-note">
          Teammates are named agents you keep: an engine (Claude Code, Codex, …), a role, standing instructions and a starting folder. Launch one with a click; every launch is kept in its history.
          <button type="button" className="zv-link-btn" onClick={() => openTeammateEditor()}>New teammate</button>
        </div>
      )}
      {teammates?.map((t) => <Card key={t.id} t={t} now={now} />)}
      {editor.open && <TeammateEditor teammate={editor.teammate} onClose={() => editorStore.set({ open: false, teammate: null })} />}
    </div>
  );
}

export function TeamActions() {
  return (
    <button type="button" className="zv-icon-btn" title="New teammate" aria-label="New teammate" onClick={() => openTeammateEditor()}><Plus size={16} /></button>
  );
}
