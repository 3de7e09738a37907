import { useState } from "react";
import type { Verification } from "../ipc/composerTypes";
import type { MissionTask, MissionView } from "../ipc/vantor";
import { useNow } from "../ui/useNow";
import { useSessions } from "../sessions/useSessions";
import { openMissionSession, openReview, planOf, planWithEdit, planWithout, setPlan, type TaskEdit } from "./missionActions";
import { plural } from "../base/format";
import { engineName, runningText, stateTone, TASK_LABELS } from "./missionText";

// One task of the mission: what it is, how it went, and while the plan waits, its edit form.

const TITLE_LIMIT = 100;
const DETAIL_LIMIT = 4000;

export function VerificationBlock({ v, command }: { v: Verification; command: string | null }) {
  const outcome = v.timedOut ? "timed out" : v.exitCode === null ? "could not run" : `exit code ${v.exitCode}`;
  return (
    <div className="zv-vantor-verification">
      <div className={v.passed ? "zv-vt-text-success" : "zv-vt-text-error"}>
        {v.passed ? "Passed" : "Failed"}{" · "}{outcome}{" · "}{runningText(v.durationMs)}
      </div>
      {command && <code className="zv-vantor-command">{command}</code>}
      {v.output.trim() && <pre className="zv-vantor-output zv-selectable">{v.output.trim()}</pre>}
    </div>
  );
}

function RunningTime({ task }: { task: MissionTask }) {
  const live = task.state === "running" || task.state === "verifying";
  const now = useNow(live ? 1000 : 60_000);
  if (task.startedMs === null) return null;
  const end = live ? now : (task.finishedMs ?? task.updatedMs);
  return <span>{runningText(end - task.startedMs)}</span>;
}

function EditForm({ task, onSave, onCancel }: { task: MissionTask; onSave: (edit: TaskEdit) => void; onCancel: () => void }) {
  const [edit, setEdit] = useState<TaskEdit>({ title: task.title, detail: task.detail, scope: task.scope.join(", ") });
  return (
    <form className="zv-vantor-edit" aria-label={`Edit ${task.key}`} onSubmit={(e) => { e.preventDefault(); onSave(edit); }}>
      <label className="zv-vantor-field"><span>Title</span>
        <input className="zv-input" aria-label="Title" autoFocus maxLength={TITLE_LIMIT} value={edit.title} onChange={(e) => setEdit({ ...edit, title: e.target.value })} />
      </label>
      <label className="zv-vantor-field"><span>What to do</span>
        <textarea className="zv-input" aria-label="What to do" rows={6} maxLength={DETAIL_LIMIT} value={edit.detail} onChange={(e) => setEdit({ ...edit, detail: e.target.value })} />
      </label>
      <label className="zv-vantor-field"><span>Files in scope</span>
        <input className="zv-input" aria-label="Files in scope" placeholder="src/parser.ts, src/cli.ts" value={edit.scope} onChange={(e) => setEdit({ ...edit, scope: e.target.value })} />
      </label>
      <div className="zv-vantor-actions">
        <button type="submit" className="zv-btn zv-btn-primary" disabled={edit.title.trim() === ""}>Save</button>
        <button type="button" className="zv-btn" onClick={onCancel}>Cancel</button>
      </div>
    </form>
  );
}

export function TaskDetails({ view, task }: { view: MissionView; task: MissionTask }) {
  const [editing, setEditing] = useState(false);
  const sessionId = view.sessions[task.id] ?? null;
  const ended = useSessions((s) => (sessionId === null ? false : s.sessions.find((x) => x.id === sessionId)?.running === false));
  const planReady = view.mission.state === "ready";
  const keyOf = new Map(view.tasks.map((t) => [t.id, t.key]));
  const builds = view.edges.filter((e) => e.toTask === task.id).map((e) => keyOf.get(e.fromTask)).filter((k): k is string => !!k);
  const save = async (edit: TaskEdit) => {
    if (await setPlan(view.mission.id, planWithEdit(planOf(view), task.key, edit))) setEditing(false);
  };
  const removal = planReady ? planWithout(planOf(view), task.key) : null;
  return (
    <div className="zv-vantor-details" data-details={task.key}>
      <div className="zv-vantor-details-head">
        <span className="zv-vantor-key">{task.key}</span>
        <span className="zv-vantor-details-title">{task.title}</span>
      </div>
      <div className="zv-vantor-facts">
        <span className={`zv-vantor-badge zv-vt-${stateTone(task.state)}`}>{TASK_LABELS[task.state] ?? task.state}</span>
        <span>{engineName(task.engine)}</span>
        <RunningTime task={task} />
        {task.rounds > 0 && <span>{plural(task.rounds, "correction")}</span>}
      </div>
      <div className="zv-vantor-actions">
        {sessionId !== null && <button type="button" className="zv-btn" onClick={() => void openMissionSession(sessionId)}>Open Session{ended ? " (ended)" : ""}</button>}
        {task.worktreeId && <button type="button" className="zv-btn" onClick={openReview}>Worktree in Review</button>}
        {planReady && !editing && <button type="button" className="zv-btn" onClick={() => setEditing(true)}>Edit</button>}
        {removal && <button type="button" className="zv-btn" onClick={() => void setPlan(view.mission.id, removal)}>Remove from Plan</button>}
      </div>
      {task.error && <p className="zv-vantor-error">{task.error}</p>}
      {editing && planReady ? (
        <EditForm task={task} onSave={(edit) => void save(edit)} onCancel={() => setEditing(false)} />
      ) : (
        <>
          <h4>Task</h4>
          <p className="zv-vantor-text zv-selectable">{task.detail || "No further detail."}</p>
          {task.scope.length > 0 && <p className="zv-vantor-scope">{task.scope.join(", ")}</p>}
          {builds.length > 0 && <p>Builds on {builds.join(", ")}.</p>}
        </>
      )}
      {task.summary && (<><h4>Agent's report</h4><p className="zv-vantor-text zv-selectable">{task.summary}</p></>)}
      {task.verification && (<><h4>Verification</h4><VerificationBlock v={task.verification} command={view.mission.verifyCommand} /></>)}
    </div>
  );
}
