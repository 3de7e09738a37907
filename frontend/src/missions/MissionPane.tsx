import { Trash2 } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { dockApi } from "../dock/dock";
import type { PaneProps } from "../dock/paneTypes";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { MissionEvent, MissionView } from "../ipc/vantor";
import { notifyFailure } from "../ui/notify";
import { approveMission, cancelMission, deleteMission, openMission, openMissionSession, openReview, replanMission, resumeMission } from "./missionActions";
import { MissionDetails } from "./MissionDetails";
import { useMissions } from "./missionStore";
import { clockText, isFinished, MISSION_LABELS, stateTone } from "./missionText";
import { NewMissionForm } from "./NewMissionForm";
import { TaskDetails } from "./TaskDetails";
import { TaskGraph } from "./TaskGraph";
import "./missions.css";

// The mission pane: the new-mission form, or one mission with its task graph, details and log.

const WIDE_PX = 760;

function setMissionId(paneId: string, missionId: string | null): void {
  const panel = dockApi()?.getPanel(paneId);
  panel?.api.updateParameters({ ...(panel.params ?? {}), missionId });
}

function ActivityLog({ events }: { events: MissionEvent[] }) {
  const list = useRef<HTMLDivElement>(null);
  const newest = events[events.length - 1]?.id;
  useLayoutEffect(() => {
    if (list.current) list.current.scrollTop = list.current.scrollHeight;
  }, [newest]);
  return (
    <section className="zv-vantor-log" aria-label="Activity">
      <h4>Activity</h4>
      <div className="zv-vantor-log-rows" ref={list}>
        {events.map((e) => (
          <div key={e.id} className="zv-vantor-log-row"><span className="zv-vantor-muted">{clockText(e.atMs)}</span> {e.detail ?? e.kind}</div>
        ))}
      </div>
    </section>
  );
}

const UNCOMMITTED_BAR = "Your checkout has uncommitted changes. The worktrees start from the last commit; your changes stay where they are and the agents do not see them.";

function Header({ view, onAsk }: { view: MissionView; onAsk: (asking: boolean) => void }) {
  const { mission } = view;
  const id = mission.id;
  const state = mission.state;
  const started = view.tasks.some((t) => t.worktreeId !== null);
  const stopped = state === "failed" || state === "cancelled";
  const approve = async () => {
    if (!mission.allowUncommitted) {
      try {
        const check = await api.worktrees.worktreeCheck();
        if (check.uncommittedCount > 0) {
          onAsk(true);
          return;
        }
      } catch (error) {
        notifyFailure("The plan could not start", errorMessage(error));
        return;
      }
    }
    await approveMission(id, false);
  };
  return (
    <div className="zv-vantor-head">
      <div className="zv-vantor-objective-line" title={mission.objective}>{mission.objective}</div>
      <span className={`zv-vantor-badge zv-vt-${stateTone(state)}`}>{MISSION_LABELS[state] ?? state}</span>
      <span className="zv-vantor-head-actions">
        {state === "ready" && <button type="button" className="zv-btn zv-btn-primary" onClick={() => void approve()}>Approve and Run</button>}
        {state === "planning" && view.plannerSession !== null && <button type="button" className="zv-btn" onClick={() => void openMissionSession(view.plannerSession!)}>Planner</button>}
        {(state === "ready" || (stopped && !started)) && <button type="button" className="zv-btn" onClick={() => void replanMission(id)}>Plan Again</button>}
        {stopped && started && <button type="button" className="zv-btn" onClick={() => void resumeMission(id)}>Resume</button>}
        {view.review?.reviewPath && <button type="button" className="zv-btn" onClick={openReview}>Review</button>}
        {!isFinished(state) && state !== "draft" && <button type="button" className="zv-btn" onClick={() => void cancelMission(id)}>Cancel</button>}
        {(isFinished(state) || state === "ready") && (
          <button type="button" className="zv-icon-btn" title="Delete Mission" aria-label="Delete Mission" onClick={() => void deleteMission(id)}><Trash2 size={15} /></button>
        )}
      </span>
    </div>
  );
}

function MissionBody({ view }: { view: MissionView }) {
  const [selected, setSelected] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const body = useRef<HTMLDivElement>(null);
  const [wide, setWide] = useState(true);
  const finished = isFinished(view.mission.state);
  useEffect(() => {
    if (finished) setSelected(null);
  }, [finished]);
  useEffect(() => {
    const el = body.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setWide(el.clientWidth >= WIDE_PX));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  const task = view.tasks.find((t) => t.id === selected) ?? null;
  const { mission } = view;
  return (
    <div className="zv-vantor-pane" data-mission={mission.id} data-state={mission.state}>
      <Header view={view} onAsk={setAsking} />
      {asking && (
        <div className="zv-vantor-note zv-vantor-bar" role="alert">
          <span>{UNCOMMITTED_BAR}</span>
          <button type="button" className="zv-btn zv-btn-primary" onClick={() => { setAsking(false); void approveMission(mission.id, true); }}>Start from HEAD</button>
          <button type="button" className="zv-btn" onClick={() => setAsking(false)}>Not Now</button>
        </div>
      )}
      {mission.error && <p className={mission.state === "cancelled" ? "zv-vantor-muted zv-vantor-mission-error" : "zv-vantor-error zv-vantor-mission-error"}>{mission.error}</p>}
      <div className={`zv-vantor-body${wide ? " zv-wide" : ""}`} ref={body}>
        <TaskGraph
          view={view}
          selected={selected}
          actions={{
            onTask: (t) => {
              setSelected(t.id);
              const session = view.sessions[t.id];
              if (session !== undefined) void openMissionSession(session);
            },
            onPlanner: () => view.plannerSession !== null && void openMissionSession(view.plannerSession),
            onReview: () => view.review?.reviewPath && openReview(),
            onClear: () => setSelected(null),
          }}
        />
        <div className="zv-vantor-side">{task ? <TaskDetails key={task.id} view={view} task={task} /> : <MissionDetails view={view} />}</div>
      </div>
      <ActivityLog events={view.events} />
    </div>
  );
}

function OneMission({ missionId }: { missionId: string }) {
  const view = useMissions((s) => s.views[missionId]);
  const error = useMissions((s) => s.errors[missionId]);
  useEffect(() => void useMissions.loadView(missionId), [missionId]);
  if (error !== undefined) {
    return (
      <div className="zv-empty-note">
        This mission cannot be shown: {error}
        <button type="button" className="zv-link-btn" onClick={() => openMission(null)}>New Mission…</button>
      </div>
    );
  }
  if (!view) return <div className="zv-empty-note">Loading…</div>;
  return <MissionBody view={view} />;
}

export default function MissionPane({ id, params }: PaneProps) {
  const missionId = (params.missionId as string | null | undefined) ?? null;
  useEffect(() => useMissions.watch(), []);
  if (missionId === null) return <div className="zv-vantor-scroll"><NewMissionForm onCreated={(m) => setMissionId(id, m.id)} /></div>;
  return <OneMission key={missionId} missionId={missionId} />;
}
