import type { MissionEdge, MissionState, MissionTask } from "../ipc/vantor";

// Places a plan's tasks in columns by the length of their dependency chains, between a Plan node
// on the left and a Review node on the right, with a curve for every dependency.

export const TASK_W = 216;
export const TASK_H = 58;
export const END_W = 132;
export const END_H = 44;
export const COLUMN_GAP = 56;
export const ROW_GAP = 14;
export const MARGIN = 20;
const BEND = Math.max(24, COLUMN_GAP / 2);

export const PLAN_NODE = "plan";
export const REVIEW_NODE = "review";

export interface NodeBox {
  id: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

export type EdgeTone = "info" | "success" | "line";

export interface EdgeLine {
  from: string;
  to: string;
  path: string;
  tone: EdgeTone;
}

export interface GraphLayout {
  width: number;
  height: number;
  nodes: NodeBox[];
  edges: EdgeLine[];
  /** Task ids by column, the first task column first. */
  columns: string[][];
}

type TaskLike = Pick<MissionTask, "id" | "position" | "state">;

/** Each task's longest chain of dependencies, itself included; a cycle counts 1 where it closes. */
export function taskDepths(tasks: readonly TaskLike[], deps: ReadonlyMap<string, readonly string[]>): Map<string, number> {
  const depth = new Map<string, number>();
  const onPath = new Set<string>();
  const walk = (id: string): number => {
    const known = depth.get(id);
    if (known !== undefined) return known;
    if (onPath.has(id)) return 1;
    onPath.add(id);
    let d = 1;
    for (const dep of deps.get(id) ?? []) d = Math.max(d, walk(dep) + 1);
    onPath.delete(id);
    depth.set(id, d);
    return d;
  };
  for (const t of tasks) walk(t.id);
  return depth;
}

/** A bend between two points whose ends leave and arrive level, drawn within the gap between them. */
function bend(x1: number, y1: number, x2: number, y2: number): string {
  const pull = Math.min(BEND, (x2 - x1) / 2);
  return `C ${x1 + pull} ${y1}, ${x2 - pull} ${y2}, ${x2} ${y2}`;
}

/** The height at which a line may cross `column` clear of its boxes, nearest to `want`. */
export function laneThrough(column: readonly NodeBox[], want: number): number {
  if (column.length === 0) return want;
  const sorted = [...column].sort((a, b) => a.y - b.y);
  const lanes = [sorted[0].y - ROW_GAP / 2, ...sorted.map((b, i) => (i + 1 < sorted.length ? (b.y + b.h + sorted[i + 1].y) / 2 : b.y + b.h + ROW_GAP / 2))];
  if (sorted.every((b) => want < b.y - 2 || want > b.y + b.h + 2)) return want;
  return lanes.reduce((best, lane) => (Math.abs(lane - want) < Math.abs(best - want) ? lane : best));
}

/**
 * The line from a's right side to b's left side. Between neighbouring columns it is one bend; past
 * columns in between it crosses each of them level, in a lane clear of their boxes.
 */
function route(a: NodeBox, b: NodeBox, between: readonly (readonly NodeBox[])[]): string {
  let x = a.x + a.w;
  let y = a.y + a.h / 2;
  const endY = b.y + b.h / 2;
  const parts = [`M ${x} ${y}`];
  between.forEach((column, i) => {
    const left = column[0].x;
    const share = (i + 1) / (between.length + 1);
    const lane = laneThrough(column, y + (endY - y) * share);
    parts.push(bend(x, y, left, lane), `L ${left + column[0].w} ${lane}`);
    x = left + column[0].w;
    y = lane;
  });
  parts.push(bend(x, y, b.x, endY));
  return parts.join(" ");
}

export function layoutGraph(tasks: readonly TaskLike[], edges: readonly MissionEdge[], missionState: MissionState): GraphLayout {
  const ids = new Set(tasks.map((t) => t.id));
  const deps = new Map<string, string[]>(tasks.map((t) => [t.id, []]));
  const dependants = new Set<string>();
  for (const e of edges) {
    if (!ids.has(e.fromTask) || !ids.has(e.toTask) || e.fromTask === e.toTask) continue;
    const list = deps.get(e.toTask)!;
    if (list.includes(e.fromTask)) continue;
    list.push(e.fromTask);
    dependants.add(e.fromTask);
  }
  const depth = taskDepths(tasks, deps);
  const byPosition = [...tasks].sort((a, b) => a.position - b.position);
  const position = new Map(tasks.map((t) => [t.id, t.position]));
  const deepest = Math.max(0, ...depth.values());

  const columns: string[][] = [];
  const row = new Map<string, number>();
  for (let d = 1; d <= deepest; d++) {
    const here = byPosition.filter((t) => depth.get(t.id) === d).map((t) => t.id);
    if (d > 1) {
      const average = (id: string) => {
        const placed = deps.get(id)!.filter((dep) => row.has(dep));
        return placed.length === 0 ? 0 : placed.reduce((s, dep) => s + row.get(dep)!, 0) / placed.length;
      };
      const key = new Map(here.map((id) => [id, average(id)]));
      here.sort((a, b) => key.get(a)! - key.get(b)! || position.get(a)! - position.get(b)!);
    }
    here.forEach((id, i) => row.set(id, i));
    columns.push(here);
  }

  const columnHeight = (count: number, h: number) => count * h + Math.max(0, count - 1) * ROW_GAP;
  const tallest = Math.max(END_H, ...columns.map((c) => columnHeight(c.length, TASK_H)));
  const nodes: NodeBox[] = [];
  const box = new Map<string, NodeBox>();
  const place = (id: string, x: number, y: number, w: number, h: number) => {
    const b = { id, x, y, w, h };
    nodes.push(b);
    box.set(id, b);
  };
  place(PLAN_NODE, MARGIN, MARGIN + (tallest - END_H) / 2, END_W, END_H);
  let x = MARGIN + END_W + COLUMN_GAP;
  for (const column of columns) {
    let y = MARGIN + (tallest - columnHeight(column.length, TASK_H)) / 2;
    for (const id of column) {
      place(id, x, y, TASK_W, TASK_H);
      y += TASK_H + ROW_GAP;
    }
    x += TASK_W + COLUMN_GAP;
  }
  place(REVIEW_NODE, x, MARGIN + (tallest - END_H) / 2, END_W, END_H);
  const columnOf = new Map<string, number>([[PLAN_NODE, -1], [REVIEW_NODE, columns.length]]);
  columns.forEach((column, i) => column.forEach((id) => columnOf.set(id, i)));
  const boxesOf = columns.map((column) => column.map((id) => box.get(id)!));

  const state = new Map(tasks.map((t) => [t.id, t.state]));
  const planDone = !["draft", "planning", "ready"].includes(missionState);
  const tone = (from: string, to: string): EdgeTone => {
    const into = state.get(to);
    if (into === "running" || into === "verifying") return "info";
    if (from === PLAN_NODE ? planDone : state.get(from) === "done") return "success";
    return "line";
  };
  const lines: EdgeLine[] = [];
  const link = (from: string, to: string) => {
    const between = boxesOf.slice(columnOf.get(from)! + 1, columnOf.get(to)!);
    lines.push({ from, to, path: route(box.get(from)!, box.get(to)!, between), tone: tone(from, to) });
  };
  for (const t of byPosition) if (deps.get(t.id)!.length === 0) link(PLAN_NODE, t.id);
  for (const t of byPosition) for (const dep of deps.get(t.id)!) link(dep, t.id);
  for (const t of byPosition) if (!dependants.has(t.id)) link(t.id, REVIEW_NODE);

  return { width: x + END_W + MARGIN, height: tallest + 2 * MARGIN, nodes, edges: lines, columns };
}

/** The scale that fits the graph into the pane: never above 1, never below 0.8 (then it scrolls). */
export function fitScale(graph: { width: number; height: number }, pane: { width: number; height: number }): number {
  if (pane.width <= 0 || pane.height <= 0) return 1;
  return Math.max(0.8, Math.min(1, pane.width / graph.width, pane.height / graph.height));
}
