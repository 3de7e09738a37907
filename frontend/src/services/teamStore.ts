import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { AgentProfile, TeammateInput } from "../ipc/memoryTypes";
import { createStore, useStore } from "../store/store";
import { notify } from "../ui/notify";

// The team (named agents with a role and a brief), read when a view that offers them is shown.

/** A named agent of the team (a roster profile). */
export type Teammate = Pick<AgentProfile, "id" | "name" | "role" | "engine" | "brief" | "folder" | "model"> & Partial<AgentProfile>;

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
    if (mine === sequence && Array.isArray(list)) teamStore.set({ teammates: list });
  } catch (error) {
    if (mine !== sequence) return;
    notify("error", `Could not load the team: ${errorMessage(error)}`);
    if (teamStore.get().teammates === null) teamStore.set({ teammates: [] });
  }
}

/** Saves a teammate and reloads the team; the back end's refusal is thrown to the editor. */
export async function saveTeammate(input: TeammateInput): Promise<AgentProfile> {
  const saved = await api.memory.rosterSave({ teammate: input });
  await loadTeam();
  return saved;
}

export async function removeTeammate(id: number): Promise<void> {
  await api.memory.rosterDelete({ id });
  await loadTeam();
}
