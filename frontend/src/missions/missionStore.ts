import { errorMessage } from "../ipc/errors";
import { listen } from "../ipc/events";
import { onSocketReconnect } from "../ipc/transport";
import { api } from "../ipc/api";
import type { MissionListItem, MissionView } from "../ipc/vantor";
import { createStore, useStore } from "../store/store";

// The missions of the open folder and the views of the missions shown, reloaded on every
// "vantor-changed" (the mission engine sends one for each mission it changes, the commands for
// theirs) and after the event socket reconnects, since events sent meanwhile are lost.

export interface MissionsState {
  missions: MissionListItem[] | null;
  views: Record<string, MissionView>;
  errors: Record<string, string>;
}

export const missionsStore = createStore<MissionsState>({ missions: null, views: {}, errors: {} });

let listSequence = 0;
const viewSequence = new Map<string, number>();

async function load(): Promise<void> {
  const mine = ++listSequence;
  let missions: MissionListItem[];
  try {
    missions = await api.missions.vantorList();
  } catch {
    missions = [];
  }
  if (mine === listSequence) missionsStore.update({ missions });
}

async function loadView(id: string): Promise<void> {
  const mine = (viewSequence.get(id) ?? 0) + 1;
  viewSequence.set(id, mine);
  try {
    const view = await api.missions.vantorView({ id });
    if (viewSequence.get(id) !== mine) return;
    missionsStore.set((s) => ({ ...s, views: { ...s.views, [id]: view }, errors: without(s.errors, id) }));
  } catch (error) {
    if (viewSequence.get(id) !== mine) return;
    missionsStore.set((s) => ({ ...s, views: without(s.views, id), errors: { ...s.errors, [id]: errorMessage(error) } }));
  }
}

function forget(id: string): void {
  viewSequence.set(id, (viewSequence.get(id) ?? 0) + 1);
  missionsStore.set((s) => ({ ...s, views: without(s.views, id), errors: without(s.errors, id) }));
}

function without<T>(map: Record<string, T>, id: string): Record<string, T> {
  if (!(id in map)) return map;
  const { [id]: _, ...rest } = map;
  return rest;
}

/** After events may have been lost: the list, and every loaded view. */
export function reloadAll(): Promise<unknown> {
  return Promise.all([load(), ...Object.keys(missionsStore.get().views).map((id) => loadView(id))]);
}

/** What "vantor-changed" with a mission id does: the list, and that mission's view when loaded. */
export function onMissionChanged(id: unknown): Promise<unknown> {
  const jobs = [load()];
  if (typeof id === "string" && id in missionsStore.get().views) jobs.push(loadView(id));
  return Promise.all(jobs);
}

let watching = false;

/** Set up once, by the first mission view shown; it stays for the life of the page. */
function watch(): void {
  if (watching) return;
  watching = true;
  void listen<unknown>("vantor-changed", (id) => void onMissionChanged(id));
  onSocketReconnect(() => void reloadAll());
  void load();
}

/**
 * `useMissions(select)` subscribes a view to a slice; the operations hang off the same name.
 */
export const useMissions = Object.assign(<S>(select: (s: MissionsState) => S): S => useStore(missionsStore, select), {
  get: () => missionsStore.get(),
  load,
  loadView,
  forget,
  watch,
});

/** For tests: forget the loads in flight and the subscription. */
export function resetMissionsForTests(): void {
  listSequence = 0;
  viewSequence.clear();
  watching = false;
  missionsStore.set({ missions: null, views: {}, errors: {} });
}
