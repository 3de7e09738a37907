import { readableArrangement, type Arrangement, type CellMinimum } from "./balanced";

// Tidy and reset rebuild the grid as a document the docking library loads over the live panes (it
// keeps them, so terminals and editors are not rebuilt). A unit is what one cell holds: a group's
// tabs stay together, and every session pane gets a cell of its own.

export interface GroupState {
  id: string;
  views: string[];
  activeView?: string;
}

interface Leaf {
  type: "leaf";
  data: GroupState;
  size: number;
}

interface Branch {
  type: "branch";
  data: (Leaf | Branch)[];
  size: number;
}

export type GridNode = Leaf | Branch;

export interface GridDocument {
  root: Branch;
  width: number;
  height: number;
  orientation: "HORIZONTAL" | "VERTICAL";
}

/** The groups of a saved grid in reading order (depth first: left to right, top to bottom). */
export function groupsInOrder(node: { type: string; data: unknown }): GroupState[] {
  if (node.type === "leaf") return [node.data as GroupState];
  return (node.data as { type: string; data: unknown }[]).flatMap(groupsInOrder);
}

function freshId(base: string, taken: Set<string>): string {
  let id = base;
  for (let i = 2; taken.has(id); i++) id = `${base}-${i}`;
  taken.add(id);
  return id;
}

/**
 * The cells of a tidy: each group in order, its session panes split off into cells of their own
 * right after what stays of it. `isSession` tells session panes by id.
 */
export function tidyUnits(groups: GroupState[], isSession: (paneId: string) => boolean): GroupState[] {
  const taken = new Set(groups.map((g) => g.id));
  const units: GroupState[] = [];
  for (const group of groups) {
    const others = group.views.filter((v) => !isSession(v));
    const sessions = group.views.filter(isSession);
    // The group keeps its id for whatever stays in it: its other panes, else its first session.
    if (others.length > 0) units.push({ id: group.id, views: others, activeView: others.includes(group.activeView ?? "") ? group.activeView : others[0] });
    sessions.forEach((view, i) => units.push({ id: others.length === 0 && i === 0 ? group.id : freshId(`cell-${view}`, taken), views: [view], activeView: view }));
  }
  return units;
}

/**
 * The cells of a reset: every pane that is not a session in one group (the first such group's, its
 * tabs in order), then one cell per session pane.
 */
export function resetUnits(groups: GroupState[], isSession: (paneId: string) => boolean): GroupState[] {
  const taken = new Set(groups.map((g) => g.id));
  const home = groups.find((g) => g.views.some((v) => !isSession(v)));
  const others = groups.flatMap((g) => g.views.filter((v) => !isSession(v)));
  const units: GroupState[] = [];
  if (home) {
    const active = home.activeView && !isSession(home.activeView) ? home.activeView : others[0];
    units.push({ id: home.id, views: others, activeView: active });
  }
  for (const group of groups) {
    const sessions = group.views.filter(isSession);
    const keepsId = group !== home && !units.some((u) => u.id === group.id);
    sessions.forEach((view, i) => units.push({ id: keepsId && i === 0 ? group.id : freshId(`cell-${view}`, taken), views: [view], activeView: view }));
  }
  return units;
}

/**
 * Puts the units into the cells the canvas holds at a readable size. Units beyond that become tabs:
 * spread over the cells from the last one back, so the first cell (the editors) stays as it was
 * unless it is the only one.
 */
export function fillCells(units: GroupState[], cells: number): GroupState[] {
  const kept = units.slice(0, cells).map((u) => ({ ...u, views: [...u.views] }));
  const extra = units.slice(cells);
  extra.forEach((unit, i) => {
    const target = kept.length > 1 ? kept[kept.length - 1 - (i % (kept.length - 1))] : kept[0];
    target.views.push(...unit.views);
  });
  return kept;
}

function leaf(data: GroupState, size: number): Leaf {
  return { type: "leaf", data, size };
}

/** The grid document of cells laid out as `arrangement` over a canvas of the given size. */
export function gridOf(cells: GroupState[], arrangement: Arrangement, width: number, height: number): GridDocument {
  const w = Math.max(1, Math.round(width));
  const h = Math.max(1, Math.round(height));
  let index = 0;
  const rows = arrangement.rows.map((count, r) => {
    const cellsOfRow = arrangement.widths[r].slice(0, count).map((size) => leaf(cells[index++], size));
    return cellsOfRow;
  });
  if (rows.length === 1) return { root: { type: "branch", data: rows[0], size: h }, width: w, height: h, orientation: "HORIZONTAL" };
  const data = rows.map((row, r): GridNode => (row.length === 1 ? { ...row[0], size: arrangement.rowHeights[r] } : { type: "branch", data: row, size: arrangement.rowHeights[r] }));
  return { root: { type: "branch", data, size: w }, width: w, height: h, orientation: "VERTICAL" };
}

/** The whole rearrangement: units into the readable cells of the canvas, as a grid document. */
export function arrangeUnits(units: GroupState[], width: number, height: number, min?: CellMinimum): GridDocument {
  const arrangement = readableArrangement(units.length, width, height, min);
  const cells = fillCells(units, arrangement.rows.reduce((a, b) => a + b, 0));
  return gridOf(cells, arrangement, width, height);
}
