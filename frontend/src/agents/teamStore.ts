import { api } from "../ipc/api";
import { createStore, useStore } from "../store/store";
import type { Teammate } from "./launchRequest";

// The team (named agents with a role and a brief), read when a view that offers them is shown.

export const teamStore = createStore<{ teammates: Teammate[] | null }>({ teammates: null });

export function useTeam<S>(select: (s: { teammates: Teammate[] | null }) => S): S {
  return useStore(teamStore, select);
}

let sequence = 0;

/** Reloads the team; a failed read keeps what was known (an empty team the first time). */
export async function loadTeam(): Promise<void> {
  const mine = ++sequence;
  try {
    const list = await api.memory.rosterList();
    if (mine === sequence && Array.isArray(list)) teamStore.set({ teammates: list as Teammate[] });
  } catch {
    if (mine === sequence && teamStore.get().teammates === null) teamStore.set({ teammates: [] });
  }
}
