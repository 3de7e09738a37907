import type { DockviewApi, DockviewGroupPanel, IDockviewPanel, SerializedDockview } from "dockview";
import { createStore, useStore } from "../store/store";
import { notify } from "../ui/notify";
import { arrangeUnits, groupsInOrder, resetUnits, tidyUnits, type GroupState } from "./arrange";
import { autoSplitDirection, READABLE_CELL } from "./balanced";
import { isPaneType, newPaneId, paneTypeOffered, RENDER_WHEN_HIDDEN, type PaneType } from "./paneTypes";

export const PANEL_GROUP_ID = "zuvo-panel";
export const PANEL_MIN_HEIGHT = 80;
export const PANEL_DEFAULT_HEIGHT = 280;
const CLOSED_HISTORY = 30;
const FLOAT_SIZE = { width: 720, height: 460 };

export interface DockState {
  ready: boolean;
  panelCount: number;
  maximized: boolean;
  panelVisible: boolean;
  version: number;
}

export const dockStore = createStore<DockState>({ ready: false, panelCount: 0, maximized: false, panelVisible: false, version: 0 });

export function useDock<S>(select: (s: DockState) => S): S {
  return useStore(dockStore, select);
}

export type Placement = "auto" | "panel" | "float" | "tab" | "right" | "below" | "left" | "above";

export interface Pane {
  id: string;
  type: PaneType;
  params: Record<string, unknown>;
  title: string;
}

let dock: DockviewApi | null = null;
let panelHeight = PANEL_DEFAULT_HEIGHT;
let lastGridGroup: string | null = null;
let canvasSize = { width: 0, height: 0 };
const closed = new Map<string, Omit<Pane, "id">[]>();
let closedKey = "";
// While tidy or reset loads the rebuilt grid, panes leave and come back: that is no closing.
let rearranging = false;
// The panel keeps its share of the canvas height over window resizes, as the user last set it; the
// canvas and panel heights of the last fit tell a user's change from a resize.
let panelShare: number | null = null;
let lastFit = { canvas: 0, panel: 0 };

export function dockApi(): DockviewApi | null {
  return dock;
}

function bump(): void {
  if (!dock) return;
  const panel = dock.getEdgeGroup?.("bottom");
  dockStore.set((s) => ({
    ready: true,
    panelCount: panelPanes().length,
    maximized: dock?.hasMaximizedGroup() ?? false,
    panelVisible: panel ? dock!.isEdgeGroupVisible("bottom") : false,
    version: s.version + 1,
  }));
}

const isGridGroup = (g: DockviewGroupPanel) => g.api.location.type === "grid" && g.id !== PANEL_GROUP_ID;

export function gridGroups(): DockviewGroupPanel[] {
  return dock ? dock.groups.filter(isGridGroup) : [];
}

export function setDockApi(api: DockviewApi | null): void {
  dock = api;
  (window as unknown as { __zuvoDock?: DockviewApi | null }).__zuvoDock = api;
  if (!api) {
    dockStore.update({ ready: false });
    return;
  }
  api.onDidAddPanel((panel) => applyRenderingRule(panel));
  api.onDidRemovePanel(() => {
    if (!rearranging && api.getEdgeGroup("bottom") && panelPanes().length === 0) hidePanel();
  });
  api.onDidActiveGroupChange((group) => {
    if (group && isGridGroup(group)) lastGridGroup = group.id;
  });
  api.onDidLayoutChange(() => {
    notePanelShare();
    bump();
  });
  api.onDidActivePanelChange(() => bump());
  api.onDidMaximizedGroupChange(() => bump());
  api.onDidLayoutFromJSON(panelHeaderOnTop);
  bump();
}

/** A bottom edge group carries its tabs at its foot unless told otherwise; the panel has them on top. */
function panelHeaderOnTop(): void {
  dock?.getEdgeGroup("bottom")?.setHeaderPosition("top");
}

/**
 * The docking library counts hidden tabs when a tab strip changes size, not when a tab's own title
 * is drawn or its group is rebuilt; a scroll event makes it count again (and drop a stale marker).
 */
export function refreshTabOverflow(within?: Element | null): void {
  const root = within?.closest(".dv-tabs-container") ? [within.closest(".dv-tabs-container")!] : document.querySelectorAll(".dv-tabs-container");
  for (const strip of root) strip.dispatchEvent(new Event("scroll"));
}

function applyRenderingRule(panel: IDockviewPanel): void {
  const type = panel.view.contentComponent;
  panel.api.setRenderer(isPaneType(type) && RENDER_WHEN_HIDDEN.has(type) ? "always" : "onlyWhenVisible");
}

export function setCanvasSize(width: number, height: number): void {
  canvasSize = { width, height };
}

/**
 * The pane in front of the editor area: the active pane unless it lies in the bottom panel, then
 * the active pane of the grid group that was active last.
 */
export function activeGridPaneId(): string | null {
  if (!dock) return null;
  const active = dock.activePanel;
  if (active && active.group.id !== PANEL_GROUP_ID) return active.id;
  const last = lastGridGroup ? dock.groups.find((g) => g.id === lastGridGroup) : undefined;
  return (last ?? gridGroups()[0])?.activePanel?.id ?? null;
}

function targetGroup(): DockviewGroupPanel | undefined {
  if (!dock) return undefined;
  const active = dock.activeGroup;
  if (active && isGridGroup(active)) return active;
  const last = lastGridGroup ? dock.groups.find((g) => g.id === lastGridGroup && isGridGroup(g)) : undefined;
  return last ?? gridGroups()[0];
}

function largestGridGroup(): DockviewGroupPanel | undefined {
  let best: DockviewGroupPanel | undefined;
  for (const g of gridGroups()) {
    if (!best || g.api.width * g.api.height >= best.api.width * best.api.height) best = g;
  }
  return best;
}

function ensurePanel(): void {
  if (!dock) return;
  if (!dock.getEdgeGroup("bottom")) {
    const initial =
      panelHeight === PANEL_DEFAULT_HEIGHT && canvasSize.height > 0
        ? Math.max(160, Math.min(PANEL_DEFAULT_HEIGHT, Math.round(canvasSize.height / 3)))
        : panelHeight;
    dock.addEdgeGroup("bottom", { id: PANEL_GROUP_ID, initialSize: initial, minimumSize: PANEL_MIN_HEIGHT });
    panelHeaderOnTop();
  }
  showPanel();
}

function showPanel(): void {
  if (!dock) return;
  const group = dock.getEdgeGroup("bottom");
  if (!group) return;
  const wasHidden = !dock.isEdgeGroupVisible("bottom");
  dock.setEdgeGroupVisible("bottom", true);
  // An edge group left empty collapses to its tab strip, and a size set on it then is ignored.
  if (group.isCollapsed()) group.expand();
  const height = group.height;
  // A window made smaller while the panel was hidden leaves the grid its share.
  const wanted = canvasSize.height > 0 ? Math.max(PANEL_MIN_HEIGHT, Math.min(panelHeight, canvasSize.height - gridMinimumHeight())) : panelHeight;
  if (height < PANEL_MIN_HEIGHT || (wasHidden && Math.abs(height - wanted) > 1)) group.setSize({ height: wanted });
  bump();
}

/** Opens a pane. Types whose view is not built yet are not offered, so nothing opens for them. */
export function openPane(
  type: PaneType,
  params: Record<string, unknown> = {},
  title: string = type,
  placement: Placement = "auto",
  options: { id?: string; inactive?: boolean; beside?: string } = {},
): Pane | null {
  if (!dock || !paneTypeOffered(type)) return null;
  const id = options.id ?? newPaneId(type);
  const base = { id, component: type, params, title, inactive: options.inactive, renderer: RENDER_WHEN_HIDDEN.has(type) ? ("always" as const) : ("onlyWhenVisible" as const) };
  const beside = options.beside ? dock.getPanel(options.beside) : undefined;
  const maximized = dock.hasMaximizedGroup() ? gridGroups().find((g) => g.api.isMaximized()) : undefined;
  if (placement === "panel") {
    ensurePanel();
    dock.addPanel({ ...base, position: { referenceGroup: PANEL_GROUP_ID, direction: "within" } });
  } else if (maximized && placement !== "float") {
    // Any other group taking the pane would end the maximised view: it goes behind the front pane.
    dock.addPanel({ ...base, position: { referenceGroup: maximized, direction: "within" } });
  } else if (beside && isGridGroup(beside.group) && placement !== "tab") {
    const direction = placement === "auto" || placement === "float" ? "right" : placement;
    dock.addPanel({ ...base, position: { referencePanel: beside, direction: splitOrTab(beside.group, direction) } });
  } else if (gridGroups().length === 0) {
    // The first pane of the grid; without a position the library would put it in the active
    // group, which may be the panel.
    dock.addPanel({ ...base, position: { direction: "right" } });
  } else if (placement === "float") {
    dock.addPanel({ ...base, floating: { ...FLOAT_SIZE } });
  } else if (placement === "tab") {
    dock.addPanel({ ...base, position: { referenceGroup: targetGroup()!, direction: "within" } });
  } else if (placement === "auto") {
    const group = largestGridGroup()!;
    dock.addPanel({ ...base, position: { referenceGroup: group, direction: autoSplitDirection(group.api.width, group.api.height) } });
  } else {
    const group = targetGroup()!;
    dock.addPanel({ ...base, position: { referenceGroup: group, direction: splitOrTab(group, placement) } });
  }
  return { id, type, params, title };
}

/** A split of `group` that would leave a half below the readable minimum becomes a tab in it. */
function splitOrTab(group: DockviewGroupPanel, direction: "right" | "below" | "left" | "above"): "right" | "below" | "left" | "above" | "within" {
  const across = direction === "right" || direction === "left";
  const half = across ? group.api.width / 2 : group.api.height / 2;
  return half >= (across ? READABLE_CELL.width : READABLE_CELL.height) ? direction : "within";
}

export function panelPanes(): IDockviewPanel[] {
  return dock ? dock.panels.filter((p) => p.group.id === PANEL_GROUP_ID) : [];
}

export function panelsOfType(type: PaneType): IDockviewPanel[] {
  return dock ? dock.panels.filter((p) => p.view.contentComponent === type) : [];
}

export function findPanel(type: PaneType, test: (params: Record<string, unknown>) => boolean): IDockviewPanel | undefined {
  return panelsOfType(type).find((p) => test((p.params ?? {}) as Record<string, unknown>));
}

export function clearLayout(): void {
  dock?.clear();
  bump();
}

/** Closed panes, per folder: the key is the first root (empty without a folder). */
export function setClosedHistoryKey(firstRoot: string | null): void {
  closedKey = firstRoot ?? "";
}

export function rememberClosed(pane: Omit<Pane, "id">): void {
  const list = closed.get(closedKey) ?? [];
  list.push({ type: pane.type, params: pane.params, title: pane.title });
  while (list.length > CLOSED_HISTORY) list.shift();
  closed.set(closedKey, list);
}

export function hasClosedPanes(): boolean {
  return (closed.get(closedKey)?.length ?? 0) > 0;
}

export function reopenClosedPane(): Pane | null {
  const entry = closed.get(closedKey)?.pop();
  return entry ? openPane(entry.type, entry.params, entry.title, "auto") : null;
}

export function toggleMaximize(): void {
  if (!dock) return;
  if (dock.hasMaximizedGroup()) dock.exitMaximizedGroup();
  else if (dock.activePanel) dock.maximizeGroup(dock.activePanel);
}

export function hidePanel(): void {
  if (!dock?.getEdgeGroup("bottom")) return;
  const h = dock.getEdgeGroup("bottom")!.height;
  if (h >= PANEL_MIN_HEIGHT) panelHeight = h;
  dock.setEdgeGroupVisible("bottom", false);
  bump();
}

export function togglePanel(whenEmpty?: () => void): boolean {
  if (!dock) return false;
  if (dock.getEdgeGroup("bottom") && dock.isEdgeGroupVisible("bottom")) {
    hidePanel();
    return false;
  }
  ensurePanel();
  const panes = panelPanes();
  if (panes.length === 0) whenEmpty?.();
  else (panes.find((p) => p.api.isActive) ?? panes[0]).api.setActive();
  return true;
}

/** Grows the panel to the most the grid leaves it, or back to its usual height when it is there. */
export function togglePanelMaximized(): void {
  if (!dock) return;
  ensurePanel();
  const group = dock.getEdgeGroup("bottom");
  if (!group) return;
  // The canvas size includes the panel: what the grid must keep is taken from the whole.
  const largest = Math.max(PANEL_DEFAULT_HEIGHT, (canvasSize.height || dock.height) - gridMinimumHeight());
  group.setSize({ height: Math.abs(group.height - largest) <= 4 ? PANEL_DEFAULT_HEIGHT : largest });
  bump();
}

function gridMinimumHeight(): number {
  return Math.max(120, dock?.minimumHeight ?? 0);
}

/** A panel height changed while the canvas kept its size: the user set it, and its share follows. */
function notePanelShare(): void {
  const group = dock?.getEdgeGroup("bottom");
  if (!dock || !group || !dock.isEdgeGroupVisible("bottom") || canvasSize.height <= 0) return;
  if (canvasSize.height === lastFit.canvas && Math.abs(group.height - lastFit.panel) <= 1) return;
  if (canvasSize.height === lastFit.canvas || lastFit.canvas === 0) panelShare = group.height / canvasSize.height;
  lastFit = { canvas: canvasSize.height, panel: group.height };
}

/** Wanted panel height for a canvas height: its share, kept between its minimum and what leaves the grid its own. */
export function panelHeightFor(share: number, canvasHeight: number, gridMinimum: number): number {
  return Math.max(PANEL_MIN_HEIGHT, Math.min(Math.round(share * canvasHeight), canvasHeight - gridMinimum));
}

/** On every canvas resize: the panel keeps its share of the height, so growing back restores it. */
export function fitPanelToCanvas(): void {
  const group = dock?.getEdgeGroup("bottom");
  if (!dock || !group || !dock.isEdgeGroupVisible("bottom") || canvasSize.height <= 0) return;
  panelShare ??= group.height / (lastFit.canvas || canvasSize.height);
  const height = panelHeightFor(panelShare, canvasSize.height, gridMinimumHeight());
  if (Math.abs(group.height - height) > 1) group.setSize({ height });
  lastFit = { canvas: canvasSize.height, panel: group.height };
}

export function revealPane(id: string): void {
  const pane = dock?.getPanel(id);
  if (!pane) return;
  if (pane.group.id === PANEL_GROUP_ID) showPanel();
  pane.api.setActive();
}

type UnitRule = (groups: GroupState[], isSession: (paneId: string) => boolean) => GroupState[];

/**
 * Loads the grid rebuilt from its groups (and, for a reset, the floating ones) by `rule`, over the
 * live panes. A load that fails puts the layout back as it was.
 */
function rearrange(rule: UnitRule, withFloating: boolean): void {
  if (!dock) return;
  if (dock.hasMaximizedGroup()) dock.exitMaximizedGroup();
  const saved = dock.toJSON();
  const floating = withFloating ? (saved.floatingGroups ?? []).flatMap((f) => (f.grid ? groupsInOrder(f.grid.root) : f.data ? [f.data] : [])) : [];
  const groups = [...groupsInOrder(saved.grid.root), ...floating] as GroupState[];
  const isSession = (id: string) => saved.panels[id]?.contentComponent === "session";
  const units = rule(groups, isSession);
  if (units.length === 0) return;
  const width = saved.grid.width || canvasSize.width || dock.width;
  const height = saved.grid.height || canvasSize.height || dock.height;
  const active = dock.activePanel?.id;
  const activeUnit = units.find((u) => active !== undefined && u.views.includes(active));
  const next = {
    ...saved,
    grid: arrangeUnits(units, width, height),
    floatingGroups: withFloating ? [] : saved.floatingGroups,
    activeGroup: activeUnit?.id ?? (saved.activeGroup === PANEL_GROUP_ID ? PANEL_GROUP_ID : units[0].id),
  };
  if (activeUnit && active) activeUnit.activeView = active;
  rearranging = true;
  try {
    dock.fromJSON(next as SerializedDockview, { reuseExistingPanels: true });
  } catch (error) {
    dock.fromJSON(saved, { reuseExistingPanels: true });
    notify("error", `Could not arrange the panes: ${error instanceof Error ? error.message : String(error)}`);
  } finally {
    rearranging = false;
  }
  bump();
  requestAnimationFrame(() => refreshTabOverflow());
}

/**
 * Rebuilds the grid as a balanced arrangement: a group's tabs stay together (the editors stay one
 * group), each session pane gets a cell, and no cell is made smaller than a readable terminal.
 */
export function tidyLayout(): void {
  if (!dock) return;
  if (gridGroups().flatMap((g) => g.panels).length < 2) return;
  rearrange(tidyUnits, false);
}

export function autoArrangeSessions(): void {
  const groups = gridGroups();
  if (groups.length >= 2 && groups.every((g) => g.panels.every((p) => p.view.contentComponent === "session"))) tidyLayout();
}

/**
 * The default layout again: no maximised group, the panel hidden at its usual height, floating
 * panes back in the grid, the panes that are not sessions in one group and each session in a cell.
 */
export function resetDockLayout(): void {
  if (!dock) return;
  if (dock.hasMaximizedGroup()) dock.exitMaximizedGroup();
  hidePanel();
  panelHeight = PANEL_DEFAULT_HEIGHT;
  panelShare = null;
  rearrange(resetUnits, true);
}

export function focusAdjacentGroup(step: 1 | -1): void {
  if (!dock) return;
  const groups = dock.groups.filter((g) => isGridGroup(g) || (g.id === PANEL_GROUP_ID && dock!.isEdgeGroupVisible("bottom") && g.panels.length > 0));
  if (groups.length === 0) return;
  const at = groups.findIndex((g) => g === dock!.activeGroup);
  const next = groups[(at + step + groups.length) % groups.length];
  next.activePanel?.api.setActive();
}

/** Pane types that open a second view of their content when split (a terminal opens a new shell). */
type Splitter = (paneId: string, direction: "right" | "below") => void;
const splitters = new Map<PaneType, Splitter>();
let splitWithoutPane: ((direction: "right" | "below") => void) | null = null;

export function registerPaneSplitter(type: PaneType, splitter: Splitter): void {
  splitters.set(type, splitter);
}

/** What a split does while no pane is open (a new terminal). */
export function setSplitWithoutPane(open: (direction: "right" | "below") => void): void {
  splitWithoutPane = open;
}

/** Moves a pane beside its group; a pane alone in its group has nothing to split. */
export function splitActive(direction: "right" | "below", paneId?: string): void {
  if (!dock) return;
  const pane = paneId ? dock.getPanel(paneId) : dock.activePanel;
  if (!pane) {
    splitWithoutPane?.(direction);
    return;
  }
  pane.api.setActive();
  const splitter = splitters.get(pane.view.contentComponent as PaneType);
  if (splitter) {
    splitter(pane.id, direction);
    return;
  }
  if (pane.group.panels.length > 1) {
    pane.api.moveTo({ group: pane.group, position: direction === "right" ? "right" : "bottom" });
    return;
  }
  notify("info", `${pane.title || "This pane"} can only be shown in one pane, so there is nothing to split. Drag another tab beside it to share the space.`);
}

export interface SavedLayout {
  grid: SerializedDockview;
  panelHeight: number;
}

export function serializeLayout(): SavedLayout | null {
  if (!dock) return null;
  return { grid: dock.toJSON(), panelHeight };
}

/** The pane types of a saved layout that this version does not know ("(none)" for a missing type). */
export function unknownPaneTypes(layout: unknown): string[] {
  const panels = (layout as { grid?: { panels?: Record<string, { contentComponent?: unknown }> } })?.grid?.panels ?? {};
  const unknown = new Set<string>();
  for (const panel of Object.values(panels)) {
    const type = panel?.contentComponent;
    if (!isPaneType(type)) unknown.add(typeof type === "string" && type ? type : "(none)");
  }
  return [...unknown];
}

/** Loads a saved layout; returns null when it was loaded, else the reason it was not. */
export function restoreLayout(layout: unknown): string | null {
  if (!dock) return "the pane canvas is not ready";
  const unknown = unknownPaneTypes(layout);
  if (unknown.length > 0) return `it contains pane types this version does not have (${unknown.join(", ")})`;
  const saved = layout as Partial<SavedLayout>;
  try {
    if (!saved.grid || typeof saved.grid !== "object") throw new Error("the layout has no grid");
    dock.fromJSON(saved.grid);
    for (const panel of dock.panels) applyRenderingRule(panel);
    if (typeof saved.panelHeight === "number" && saved.panelHeight >= PANEL_MIN_HEIGHT) panelHeight = saved.panelHeight;
  } catch (error) {
    dock.clear();
    bump();
    return error instanceof Error ? error.message : String(error);
  }
  bump();
  tidyWhenCramped(RESTORE_SETTLE_FRAMES);
  return null;
}

// Frames a restored canvas gets to take its size before its cells are measured.
const RESTORE_SETTLE_FRAMES = 30;

/**
 * A layout saved in a larger window (or grown pane by pane) may not fit this one: once the canvas
 * has its size, a grid with a cell below the readable minimum is tidied, which turns what does not
 * fit into tabs.
 */
function tidyWhenCramped(framesLeft: number): void {
  requestAnimationFrame(() => {
    if (!dock) return;
    if (dock.width === 0 || dock.height === 0) {
      if (framesLeft > 0) tidyWhenCramped(framesLeft - 1);
      return;
    }
    const cramped = gridGroups().some((g) => g.api.width < READABLE_CELL.width - 1 || g.api.height < READABLE_CELL.height - 1);
    if (cramped && gridGroups().length > 1) tidyLayout();
  });
}
