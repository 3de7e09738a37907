import { useCallback, useEffect, useRef, useState } from "react";
import { api } from "../ipc/api";
import { errorMessage, isErrorKind } from "../ipc/errors";
import { listenEffect } from "../ipc/events";
import { onSocketReconnect } from "../ipc/transport";
import { sessionsStore } from "../sessions/useSessions";
import type { ConflictReport, IntegrationOutcome, Verification, WorktreeFileVersions, WorktreeInfo, WorktreeMissionInfo } from "../ipc/worktreeTypes";
import { confirm } from "../ui/dialogs";
import { notify, notifyFailure } from "../ui/notify";
import { diffFiles } from "./worktreeDiff";
import { conflictNote, integrationNote, patchLineKind } from "./reviewNotes";

// The review of agent worktrees: missions with their worktrees as cards, approvals, collecting,
// the conflict check, integration of the approved ones, verification, removal, and the diff of a
// worktree with the two versions of one file side by side.

/** Agents' work shows in their worktrees while their sessions change; the review looks again this long after the last change. */
const SETTLE_MS = 1000;
const VERIFY_TIMEOUT_SECS = 600;

function short(commit: string | null): string {
  return commit ? commit.slice(0, 8) : "—";
}

function verificationText(v: Verification): string {
  const how = v.timedOut ? "timed out" : v.exitCode === null ? "did not start" : `exit ${v.exitCode}`;
  return `${v.passed ? "passed" : "failed"} (${how}, ${v.durationMs} ms)`;
}

/** What the last Collect of a card took, shown on the card. */
interface Collected {
  commit: string;
  files: number;
  at: number;
}

function collectedText(c: Collected): string {
  const at = new Date(c.at).toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" });
  return `Collected ${c.files} file${c.files === 1 ? "" : "s"} into snapshot ${short(c.commit)} at ${at}; the worktree keeps its changes uncommitted.`;
}

interface MissionState {
  conflicts?: ConflictReport;
  outcome?: IntegrationOutcome;
  verification?: Verification;
  command: string;
}

export default function ReviewPane() {
  const [missions, setMissions] = useState<WorktreeMissionInfo[]>([]);
  const [worktrees, setWorktrees] = useState<WorktreeInfo[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [approved, setApproved] = useState<ReadonlySet<string>>(new Set());
  const [perMission, setPerMission] = useState<Record<string, MissionState>>({});
  const [verified, setVerified] = useState<Record<string, Verification>>({});
  const [selected, setSelected] = useState<string | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const [collected, setCollected] = useState<Record<string, Collected>>({});
  const [collecting, setCollecting] = useState<string | null>(null);
  const running = useRef(false);
  // A refresh asked for while one runs (after an action) runs once that one ends, as it may predate the action.
  const again = useRef(false);

  const refresh = useCallback(async () => {
    if (running.current) {
      again.current = true;
      return;
    }
    running.current = true;
    try {
      do {
        again.current = false;
        try {
          const [m, w] = await Promise.all([api.worktrees.worktreeMissions(), api.worktrees.worktreeList()]);
          setMissions(m);
          setWorktrees(w);
          setError(null);
        } catch (e) {
          setError(errorMessage(e));
        }
      } while (again.current);
    } finally {
      running.current = false;
    }
  }, []);

  // No period: missions announce their changes, and a worktree changes while its agent's session does.
  useEffect(() => {
    void refresh();
    let timer: number | null = null;
    const soon = () => {
      if (timer !== null) window.clearTimeout(timer);
      timer = window.setTimeout(() => void refresh(), SETTLE_MS);
    };
    const now = () => void refresh();
    let sessions = sessionsStore.get().sessions;
    const stops = [
      listenEffect("vantor-changed", now),
      sessionsStore.subscribe(() => {
        if (sessionsStore.get().sessions === sessions) return;
        sessions = sessionsStore.get().sessions;
        soon();
      }),
      onSocketReconnect(now),
    ];
    window.addEventListener("focus", now);
    return () => {
      if (timer !== null) window.clearTimeout(timer);
      window.removeEventListener("focus", now);
      for (const stop of stops) stop();
    };
  }, [refresh]);

  const mission = (id: string): MissionState => perMission[id] ?? { command: "" };
  const patchMission = (id: string, patch: Partial<MissionState>) =>
    setPerMission((all) => ({ ...all, [id]: { ...(all[id] ?? { command: "" }), ...patch } }));

  async function run<T>(key: string, action: string, work: () => Promise<T>): Promise<T | undefined> {
    setBusy(key);
    try {
      return await work();
    } catch (e) {
      notifyFailure(action, errorMessage(e));
      return undefined;
    } finally {
      setBusy(null);
      void refresh();
    }
  }

  async function collect(w: WorktreeInfo) {
    setCollecting(w.id);
    const snapshot = await run(w.id, "Collect", () => api.worktrees.worktreeCollect({ id: w.id }));
    setCollecting(null);
    if (!snapshot) return;
    patchMission(w.missionId, { conflicts: undefined, outcome: undefined });
    setCollected((all) => ({ ...all, [w.id]: { commit: snapshot.commit, files: snapshot.files.length, at: Date.now() } }));
    notify("success", `Collected ${w.owner}: ${short(snapshot.commit)}, ${snapshot.files.length} file${snapshot.files.length === 1 ? "" : "s"}`);
  }

  async function remove(w: WorktreeInfo) {
    if (!(await confirm("Remove worktree", `Remove ${w.owner}'s worktree ${w.path}?`, { confirmLabel: "Remove", danger: true }))) return;
    setBusy(w.id);
    try {
      let removal;
      try {
        removal = await api.worktrees.worktreeRemove({ id: w.id, force: false });
      } catch (e) {
        if (!isErrorKind(e, "Conflict") || !errorMessage(e).includes("collect it first")) throw e;
        if (!(await confirm("Uncommitted work", errorMessage(e), { confirmLabel: "Remove anyway", danger: true }))) return;
        removal = await api.worktrees.worktreeRemove({ id: w.id, force: true });
      }
      notify(removal.branchKept ? "info" : "success", removal.branchKept ?? `Removed ${w.owner}'s worktree`);
      if (selected === w.id) setSelected(null);
    } catch (e) {
      notifyFailure("Remove", errorMessage(e));
    } finally {
      setBusy(null);
      void refresh();
    }
  }

  const toggle = (id: string) =>
    setApproved((old) => {
      const next = new Set(old);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const current = worktrees.find((w) => w.id === selected) ?? null;

  return (
    <div className="zv-review-pane">
      {error && <div className="zv-review-error" role="alert">{error}</div>}
      {missions.length === 0 && !error && <div className="zv-review-empty">No agent worktrees yet. Launch agents with “One git worktree per agent”.</div>}
      {missions.map((m) => {
        const own = worktrees.filter((w) => w.missionId === m.id);
        const state = mission(m.id);
        const ids = own.filter((w) => approved.has(w.id)).map((w) => w.id);
        const conflictOf = (id: string) => state.conflicts?.pairs.filter((p) => p.a === id || p.b === id) ?? [];
        return (
          <section key={m.id} className="zv-review-mission" aria-label={`Mission ${m.id}`}>
            <header>
              <h3 title={m.objective ?? undefined}>{m.objective ?? m.id}</h3>
              <span className="zv-review-meta">{m.baseBranch ?? "detached"} @ {short(m.baseCommit)} → {m.reviewBranch}{m.reviewCommit ? ` @ ${short(m.reviewCommit)}` : ""}</span>
            </header>
            <div className="zv-review-actions">
              <button className="zv-btn" disabled={busy !== null} onClick={() => void run(m.id, "Check conflicts", async () => patchMission(m.id, { conflicts: await api.worktrees.worktreeConflicts({ missionId: m.id }) }))}>Check conflicts</button>
              <button className="zv-btn" disabled={busy !== null || ids.length === 0} onClick={() => void run(m.id, "Integrate", async () => patchMission(m.id, { outcome: await api.worktrees.worktreeIntegrate({ missionId: m.id, ids }) }))}>Integrate approved ({ids.length})</button>
              <input className="zv-review-command" placeholder="Verification command, e.g. make test" value={state.command} onChange={(e) => patchMission(m.id, { command: e.target.value })} aria-label="Verification command" />
              <button className="zv-btn" disabled={busy !== null || !state.command.trim() || !m.reviewPath} onClick={() => void run(m.id, "Verify", async () => patchMission(m.id, { verification: await api.worktrees.worktreeVerify({ target: "review", id: m.id, command: state.command, timeoutSecs: VERIFY_TIMEOUT_SECS }) }))}>Verify review</button>
            </div>
            <div className="zv-review-cards">
              {own.map((w) => (
                <div key={w.id} className={`zv-review-card${selected === w.id ? " selected" : ""}${w.present ? "" : " missing"}`}>
                  <label className="zv-review-approve">
                    <input type="checkbox" checked={approved.has(w.id)} onChange={() => toggle(w.id)} /> {w.owner}
                  </label>
                  <div className="zv-review-meta" title={w.path}>{w.branch}</div>
                  <div className="zv-review-meta">
                    {w.present ? `${w.changes.length} uncommitted · ${w.commitsAhead} commit${w.commitsAhead === 1 ? "" : "s"}` : "folder missing"} · snapshot {short(w.snapshotCommit)}
                  </div>
                  {collected[w.id] && collected[w.id].commit === w.snapshotCommit && <div className="zv-review-meta zv-review-collected" role="status">{collectedText(collected[w.id])}</div>}
                  {conflictOf(w.id).length > 0 && <div className="zv-review-conflict">conflicts with {conflictOf(w.id).map((p) => ownerOf(own, p.a === w.id ? p.b : p.a)).join(", ")}</div>}
                  {verified[w.id] && <VerificationNote label="Verify" v={verified[w.id]} />}
                  <div className="zv-review-actions">
                    <button className="zv-btn" disabled={busy !== null} onClick={() => setSelected(w.id)}>Diff</button>
                    <button className="zv-btn" disabled={busy !== null || !w.present} onClick={() => void collect(w)}>{collecting === w.id ? "Collecting…" : "Collect"}</button>
                    <button className="zv-btn" disabled={busy !== null || !state.command.trim()} onClick={() => void run(w.id, "Verify", async () => {
                      const v = await api.worktrees.worktreeVerify({ target: "worktree", id: w.id, command: state.command, timeoutSecs: VERIFY_TIMEOUT_SECS });
                      setVerified((all) => ({ ...all, [w.id]: v }));
                    })}>Verify</button>
                    <button className="zv-btn" disabled={busy !== null} onClick={() => void remove(w)}>Remove</button>
                  </div>
                </div>
              ))}
            </div>
            {state.conflicts && (
              <div className="zv-review-note">
                {conflictNote(state.conflicts, (id) => ownerOf(own, id))}
              </div>
            )}
            {state.outcome && (
              <div className="zv-review-note">
                {integrationNote(state.outcome, (id) => ownerOf(own, id))}
              </div>
            )}
            {state.verification && <VerificationNote label="Review" v={state.verification} />}
          </section>
        );
      })}
      {current && <WorktreeDiffView key={`${current.id}:${current.changes.length}:${current.snapshotCommit}`} worktree={current} onClose={() => setSelected(null)} />}
    </div>
  );
}

function ownerOf(list: WorktreeInfo[], id: string): string {
  return list.find((w) => w.id === id)?.owner ?? id;
}

function VerificationNote({ label, v }: { label: string; v: Verification }) {
  return (
    <details className={`zv-review-verify ${v.passed ? "passed" : "failed"}`}>
      <summary>{label}: {verificationText(v)}</summary>
      <pre>{v.output}</pre>
    </details>
  );
}

function WorktreeDiffView({ worktree, onClose }: { worktree: WorktreeInfo; onClose: () => void }) {
  const [files, setFiles] = useState<{ path: string; text: string }[] | null>(null);
  const [truncated, setTruncated] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [open, setOpen] = useState<WorktreeFileVersions | null>(null);
  const box = useRef<HTMLElement>(null);

  // The view opens below the missions: bring it into sight, or the click on Diff seems to do nothing.
  useEffect(() => {
    box.current?.scrollIntoView({ block: "start" });
  }, [worktree.id]);

  useEffect(() => {
    let live = true;
    api.worktrees.worktreeDiff({ id: worktree.id }).then(
      (d) => {
        if (!live) return;
        setFiles(diffFiles(d.text));
        setTruncated(d.truncated);
      },
      (e) => live && setError(errorMessage(e)),
    );
    return () => {
      live = false;
    };
  }, [worktree.id]);

  async function show(path: string) {
    try {
      setOpen(await api.worktrees.worktreeFile({ id: worktree.id, path }));
    } catch (e) {
      notifyFailure("Open", errorMessage(e));
    }
  }

  return (
    <section ref={box} className="zv-review-diff" aria-label={`Changes of ${worktree.owner}`}>
      <header>
        <h3>{worktree.owner}: changes since {short(worktree.baseCommit)}</h3>
        <button onClick={onClose} aria-label="Close the diff">✕</button>
      </header>
      {error && <div className="zv-review-error" role="alert">{error}</div>}
      {files && files.length === 0 && <div className="zv-review-empty">No changes.</div>}
      {truncated && <div className="zv-review-note">The diff is cut; open a file to see it whole.</div>}
      <ul className="zv-review-files">
        {files?.map((f) => (
          <li key={f.path}>
            <button className={open?.path === f.path ? "selected" : ""} onClick={() => void show(f.path)}>{f.path}</button>
          </li>
        ))}
      </ul>
      {open ? (
        <div className="zv-review-sides">
          <div><div className="zv-review-side-title">base {short(worktree.baseCommit)}</div><pre>{open.original ?? ""}</pre></div>
          <div><div className="zv-review-side-title">worktree</div><pre>{open.modified ?? ""}</pre></div>
        </div>
      ) : (
        files && files.length > 0 && (
          <pre className="zv-review-patch">
            {files.map((f) => f.text).join("").replace(/\n$/, "").split("\n").map((line, i) => (
              <span key={i} className="zv-review-patch-line" data-kind={patchLineKind(line)}>{line}{"\n"}</span>
            ))}
          </pre>
        )
      )}
    </section>
  );
}
