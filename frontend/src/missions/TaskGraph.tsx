import { useEffect, useMemo, useRef, useState } from "react";
import type { MissionTask, MissionView } from "../ipc/vantor";
import { useSessions } from "../sessions/useSessions";
import { fitScale, layoutGraph, PLAN_NODE, REVIEW_NODE } from "./graphLayout";
import { plural } from "../base/format";
import { engineName, isSettled, stateTone, TASK_LABELS } from "./missionText";

// The plan drawn as a graph: Plan, the tasks in columns by dependency depth, Review.

export interface GraphActions {
  onTask: (task: MissionTask) => void;
  onPlanner: () => void;
  onReview: () => void;
  onClear: () => void;
}

/** Whether the agent session waits for the user's answer. */
function useNeedsAnswer(sessionId: number | null): boolean {
  return useSessions((s) => (sessionId === null ? false : s.sessions.find((x) => x.id === sessionId)?.chatState === "needsAnswer"));
}

function TaskNode({ task, view, selected, onClick, style }: { task: MissionTask; view: MissionView; selected: boolean; onClick: () => void; style: React.CSSProperties }) {
  const asking = useNeedsAnswer(view.sessions[task.id] ?? null) && task.state === "running";
  const label = TASK_LABELS[task.state] ?? task.state;
  const pulsing = task.state === "running" || task.state === "verifying";
  const tip = [`${task.key}: ${task.title}`, label, task.error, "Click to open its session"].filter(Boolean).join("\n");
  return (
    <button type="button" className={`zv-vantor-node zv-vantor-task zv-vt-${stateTone(task.state)}${selected ? " zv-selected" : ""}`} style={style} title={tip} data-task={task.key} onClick={(e) => { e.stopPropagation(); onClick(); }}>
      <span className="zv-vantor-node-title"><b>{task.key}</b> {task.title}</span>
      <span className="zv-vantor-node-line">
        <span className={`zv-vantor-dot zv-vt-${stateTone(task.state)}${pulsing ? " zv-vantor-breathe" : ""}`} aria-hidden />
        <span className="zv-vantor-node-state">{label}{!isSettled(task.state) && task.rounds > 0 ? ` · fix ${task.rounds}` : ""}</span>
        {asking ? <span className="zv-vantor-needs">needs you</span> : <span className="zv-vantor-node-engine">{engineName(task.engine)}</span>}
      </span>
    </button>
  );
}

function planText(view: MissionView, asking: boolean): string {
  if (asking) return "needs you";
  if (view.mission.state === "planning") return "planning…";
  if (view.tasks.length > 0) return plural(view.tasks.length, "task");
  return engineName(view.mission.planner);
}

function reviewText(view: MissionView): string {
  if (view.mission.state === "integrating") return "merging…";
  if (view.mission.state === "verifying") return "verifying…";
  const merged = view.mission.report?.integrated.length ?? 0;
  if (view.review?.reviewPath) return `${merged} merged`;
  return "after the tasks";
}

export function TaskGraph({ view, selected, actions }: { view: MissionView; selected: string | null; actions: GraphActions }) {
  const graph = useMemo(() => layoutGraph(view.tasks, view.edges, view.mission.state), [view.tasks, view.edges, view.mission.state]);
  const frame = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState({ width: 0, height: 0 });
  useEffect(() => {
    const el = frame.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setSize({ width: el.clientWidth, height: el.clientHeight }));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  const scale = fitScale(graph, size);
  const plannerAsking = useNeedsAnswer(view.plannerSession) && view.mission.state === "planning";
  const tasks = new Map(view.tasks.map((t) => [t.id, t]));
  const branch = view.review?.reviewBranch ?? view.mission.report?.reviewBranch ?? null;
  return (
    <div className="zv-vantor-graph" ref={frame} onClick={actions.onClear} data-testid="task-graph">
      <div className="zv-vantor-graph-canvas" style={{ width: graph.width * scale, height: graph.height * scale }}>
        <div style={{ width: graph.width, height: graph.height, transform: `scale(${scale})`, transformOrigin: "0 0", position: "relative" }}>
          <svg className="zv-vantor-edges" width={graph.width} height={graph.height} aria-hidden>
            {graph.edges.map((e) => <path key={`${e.from}>${e.to}`} d={e.path} className={`zv-vantor-edge zv-edge-${e.tone}`} data-edge={`${e.from}>${e.to}`} />)}
          </svg>
          {graph.nodes.map((n) => {
            const style = { left: n.x, top: n.y, width: n.w, height: n.h };
            if (n.id === PLAN_NODE) {
              const tip = `${engineName(view.mission.planner)} plans the mission${view.plannerSession !== null ? "\nClick to open the planner's session" : ""}`;
              return (
                <button key={n.id} type="button" className="zv-vantor-node zv-vantor-end" style={style} title={tip} onClick={(e) => { e.stopPropagation(); actions.onPlanner(); }}>
                  <b>Plan</b><span>{planText(view, plannerAsking)}</span>
                </button>
              );
            }
            if (n.id === REVIEW_NODE) {
              const tip = branch ? `The verified work is merged into ${branch}${view.review?.reviewPath ? "\nClick to open the Review pane" : ""}` : "The verified work is merged into a review branch";
              return (
                <button key={n.id} type="button" className="zv-vantor-node zv-vantor-end" style={style} title={tip} onClick={(e) => { e.stopPropagation(); actions.onReview(); }}>
                  <b>Review</b><span>{reviewText(view)}</span>
                </button>
              );
            }
            const task = tasks.get(n.id)!;
            return <TaskNode key={n.id} task={task} view={view} selected={selected === task.id} style={style} onClick={() => actions.onTask(task)} />;
          })}
        </div>
      </div>
    </div>
  );
}
