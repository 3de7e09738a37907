import { useEffect, useRef, useState } from "react";
import { useInstalledAgents } from "../services/installedAgents";
import { checkoutWarning } from "../services/worktrees";
import { DEFAULT_SETTINGS, loadKestrixSettings, saveKestrixSettings, type KestrixSettings } from "../composer/kestrixSettings";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { keysSettled } from "../ui/lateKeys";
import { useLatest } from "../ui/useLatest";
import type { Mission, MissionMode } from "../ipc/vantor";
import type { WorktreeCheck } from "../ipc/worktreeTypes";
import { useSessions } from "../sessions/useSessions";
import { useTrust } from "../workspace/trust";
import { useWorkspace } from "../workspace/workspaceStore";
import { canPlan, COMMAND_LIMIT, configOf, DEFAULT_FIELDS, formBlockers, kestrixAfterCreate, needsUncommittedConsent, OBJECTIVE_LIMIT, MissionFields, prefilled } from "./missionForm";
import { useMissions } from "./missionStore";
import { engineName } from "./missionText";

// "New VANTOR Mission": the objective and the settings of a mission, checked against the open folder.

const ENGINES = ["claude", "codex"];
const MODES: [MissionMode, string][] = [
  ["editAuto", "Edit files automatically, ask before commands"],
  ["auto", "Auto (the agent's own risk checks)"],
  ["manual", "Ask before every change"],
];
const ROUNDS = ["None (the task fails)", "Up to 1", "Up to 2", "Up to 3"];

export function NewMissionForm({ onCreated }: { onCreated: (mission: Mission) => void }) {
  const folder = useWorkspace((s) => s.info?.roots[0] ?? null);
  const trust = useTrust((s) => s.state);
  const { detected, installed } = useInstalledAgents();
  const [fields, setFields] = useState<MissionFields>(DEFAULT_FIELDS);
  const [check, setCheck] = useState<WorktreeCheck | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const set = (patch: Partial<MissionFields>) => setFields((f) => ({ ...f, ...patch }));
  // The folder's KESTRIX settings as last read; a new command is kept there after the mission starts.
  const kestrix = useRef<KestrixSettings>(DEFAULT_SETTINGS);

  useEffect(() => void useSessions.detectAgents(false), []);
  useEffect(() => {
    setCheck(null);
    kestrix.current = DEFAULT_SETTINGS;
    if (folder === null) return;
    let live = true;
    void loadKestrixSettings(folder).then((stored) => {
      if (!live) return;
      kestrix.current = stored;
      setFields((f) => prefilled(f, stored));
    }, () => undefined);
    api.worktrees.worktreeCheck().then(
      (c) => live && setCheck(c),
      (e) => live && setCheck({ folder, repoRoot: null, branch: null, head: null, uncommitted: [], uncommittedCount: 0, unavailable: errorMessage(e) }),
    );
    return () => {
      live = false;
    };
  }, [folder]);

  const context = { folder, trust, check, installed: detected === null ? null : installed.map((a) => a.id) };
  const blockers = formBlockers(fields, context);
  const ready = canPlan(fields, context, busy);
  const hasProgram = (id: string) => detected === null || installed.some((a) => a.id === id);

  const latest = useLatest({ fields, context });
  const submitting = useRef(false);
  const submit = async () => {
    if (submitting.current || !canPlan(fields, context, busy)) return;
    submitting.current = true;
    setBusy(true);
    setError(null);
    // What was typed before the click counts, even when the page takes it after the click.
    await keysSettled();
    if (!canPlan(latest.current.fields, latest.current.context, false)) {
      submitting.current = false;
      setBusy(false);
      return;
    }
    try {
      const config = configOf(latest.current.fields);
      const mission = await api.missions.vantorCreate({ config, plan: null });
      const keep = kestrixAfterCreate(kestrix.current, config);
      if (keep) {
        kestrix.current = keep;
        void saveKestrixSettings(folder, keep).catch(() => undefined);
      }
      await useMissions.load();
      onCreated(mission);
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      submitting.current = false;
      setBusy(false);
    }
  };

  const engineSelect = (label: string, value: string, onChange: (v: string) => void) => (
    <label className="zv-vantor-field">
      <span>{label}</span>
      <select className="zv-input" aria-label={label} value={value} onChange={(e) => onChange(e.target.value)}>
        {ENGINES.map((id) => (
          <option key={id} value={id} disabled={!hasProgram(id)}>{engineName(id)}{hasProgram(id) ? "" : " (not installed)"}</option>
        ))}
      </select>
    </label>
  );

  return (
    <form className="zv-vantor-form" aria-label="New VANTOR Mission" onSubmit={(e) => { e.preventDefault(); void submit(); }}>
      <h2>New VANTOR Mission</h2>
      <p className="zv-vantor-muted">
        A planner agent reads the repository and splits the objective into tasks. After you approve the plan, every task runs in its own git worktree with its own agent; ZUVOFORGE verifies each one, sends failures back as corrections, and merges the verified work into a review branch. Your checkout is never changed.
      </p>
      {/* Above the fields, so a small window shows at once why the form cannot start. */}
      {blockers.map((text) => <div key={text} className="zv-vantor-note" role="note">{text}</div>)}
      <label className="zv-vantor-field">
        <span>Objective</span>
        <textarea
          className="zv-input zv-vantor-objective"
          aria-label="Objective"
          autoFocus
          rows={5}
          maxLength={OBJECTIVE_LIMIT}
          placeholder="What should the agents build or change?"
          value={fields.objective}
          onChange={(e) => set({ objective: e.target.value })}
          onKeyDown={(e) => {
            if (e.key === "Enter" && e.ctrlKey) {
              e.preventDefault();
              void submit();
            }
          }}
        />
      </label>
      <div className="zv-vantor-row">
        {engineSelect("Planner", fields.planner, (planner) => set({ planner }))}
        {engineSelect("Agents for the tasks", fields.worker, (worker) => set({ worker }))}
      </div>
      <div className="zv-vantor-row">
        <label className="zv-vantor-field">
          <span>What the agents may do</span>
          <select className="zv-input" aria-label="What the agents may do" value={fields.mode} onChange={(e) => set({ mode: e.target.value as MissionMode })}>
            {MODES.map(([id, text]) => <option key={id} value={id}>{text}</option>)}
          </select>
        </label>
        <label className="zv-vantor-field zv-vantor-narrow">
          <span>Tasks at the same time</span>
          <select className="zv-input" aria-label="Tasks at the same time" value={fields.maxParallel} onChange={(e) => set({ maxParallel: Number(e.target.value) })}>
            {[1, 2, 3, 4].map((n) => <option key={n} value={n}>{n}</option>)}
          </select>
        </label>
      </div>
      <div className="zv-vantor-row">
        <label className="zv-vantor-field">
          <span>Verification command</span>
          <input className="zv-input" aria-label="Verification command" maxLength={COMMAND_LIMIT} placeholder="npm test" value={fields.verifyCommand} onChange={(e) => set({ verifyCommand: e.target.value })} />
        </label>
        <label className="zv-vantor-field zv-vantor-narrow">
          <span>Time-out (s)</span>
          <input className="zv-input" aria-label="Verification time-out in seconds" type="number" min={10} max={3600} value={fields.verifyTimeoutSecs} onChange={(e) => set({ verifyTimeoutSecs: Number(e.target.value) })} />
        </label>
      </div>
      <p className="zv-vantor-hint">Runs in each task's worktree when its agent reports back, and once more on the merged result. Empty: the work is collected without being verified, and the report says so.</p>
      <label className="zv-vantor-field">
        <span>Corrections after a failed verification</span>
        <select className="zv-input" aria-label="Corrections after a failed verification" value={fields.maxRounds} onChange={(e) => set({ maxRounds: Number(e.target.value) })}>
          {ROUNDS.map((text, n) => <option key={n} value={n}>{text}</option>)}
        </select>
      </label>
      {check && needsUncommittedConsent(check) && (
        <div className="zv-vantor-note">
          <span>{checkoutWarning(check)}</span>
          <label className="zv-vantor-check">
            <input type="checkbox" checked={fields.allowUncommitted} onChange={(e) => set({ allowUncommitted: e.target.checked })} />
            {" Start the worktrees from HEAD."}
          </label>
        </div>
      )}
      <div className="zv-vantor-actions">
        <button type="submit" className="zv-btn zv-btn-primary" disabled={!ready}>{busy ? "Starting…" : "Plan Mission"}</button>
      </div>
      {error && <p className="zv-vantor-error" role="alert">{error}</p>}
    </form>
  );
}
