import { Plus } from "lucide-react";
import { useEffect } from "react";
import { useWorkspace } from "../workspace/workspaceStore";
import { openMission } from "./missionActions";
import { useMissions } from "./missionStore";
import { isActive, MISSION_LABELS, progressText, stateTone } from "./missionText";
import "./missions.css";

// The VANTOR side view: the folder's missions, newest first; a click opens one.

export function MissionsView() {
  const missions = useMissions((s) => s.missions);
  const folder = useWorkspace((s) => s.info?.roots[0] ?? null);
  useEffect(() => useMissions.watch(), []);
  useEffect(() => void useMissions.load(), [folder]);
  if (missions === null) return <div className="zv-empty-note">Loading…</div>;
  if (missions.length === 0) {
    return (
      <div className="zv-empty-note">
        A mission splits an objective into tasks, runs each in its own git worktree with its own agent, verifies the results and merges them into a review branch.
        <button type="button" className="zv-link-btn" onClick={() => openMission(null)}>New Mission…</button>
      </div>
    );
  }
  return (
    <div className="zv-vantor-list" role="list">
      {missions.map(({ mission, counts }) => {
        const label = MISSION_LABELS[mission.state] ?? mission.state;
        return (
          <button key={mission.id} type="button" role="listitem" className="zv-vantor-item" data-mission={mission.id} title={`${mission.objective}\n${label}`} onClick={() => openMission(mission.id)}>
            <span className={`zv-vantor-dot zv-vt-${stateTone(mission.state)}${isActive(mission.state) ? " zv-vantor-breathe" : ""}`} aria-hidden />
            <span className="zv-vantor-item-text">
              <span className="zv-vantor-item-title">{mission.objective}</span>
              <span className="zv-vantor-item-state">{label} · {progressText(mission, counts)}</span>
            </span>
          </button>
        );
      })}
    </div>
  );
}

export function MissionsActions() {
  return (
    <button type="button" className="zv-icon-btn" title="New Mission…" aria-label="New Mission…" onClick={() => openMission(null)}><Plus size={16} /></button>
  );
}
