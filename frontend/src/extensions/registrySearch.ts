import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { RegistryItem } from "../ipc/types";
import { createStore, useStore } from "../store/store";

// The Open VSX search of the view: one request 350 ms after the query last changed, further pages
// on demand, and answers to an older query dropped.

export const SEARCH_DELAY_MS = 350;
export const PAGE_SIZE = 50;

export interface RegistrySearchState {
  query: string;
  items: RegistryItem[];
  total: number;
  /** The first page is on its way. */
  searching: boolean;
  /** A further page is on its way. */
  loadingMore: boolean;
  error: string | null;
}

const idle = (query = ""): RegistrySearchState => ({ query, items: [], total: 0, searching: false, loadingMore: false, error: null });

export const registrySearchStore = createStore<RegistrySearchState>(idle());

export function useRegistrySearch<S>(select: (s: RegistrySearchState) => S): S {
  return useStore(registrySearchStore, select);
}

let timer: ReturnType<typeof setTimeout> | null = null;
// Every new query counts up; an answer carrying an older count is dropped.
let generation = 0;

/** Sets the query; an empty one clears the results at once. */
export function searchRegistry(query: string): void {
  const trimmed = query.trim();
  if (trimmed === registrySearchStore.get().query) return;
  generation += 1;
  if (timer) clearTimeout(timer);
  timer = null;
  if (trimmed === "") {
    registrySearchStore.set(idle());
    return;
  }
  registrySearchStore.set({ ...idle(trimmed), searching: true });
  const mine = generation;
  timer = setTimeout(() => {
    timer = null;
    void fetchPage(mine, trimmed, 0);
  }, SEARCH_DELAY_MS);
}

async function fetchPage(mine: number, query: string, offset: number): Promise<void> {
  try {
    const page = await api.extensions.extSearch({ query, offset, size: PAGE_SIZE });
    if (mine !== generation) return;
    const s = registrySearchStore.get();
    registrySearchStore.update({
      items: offset === 0 ? page.items : [...s.items, ...page.items],
      total: page.total,
      searching: false,
      loadingMore: false,
      error: null,
    });
  } catch (error) {
    if (mine !== generation) return;
    registrySearchStore.update({ searching: false, loadingMore: false, error: errorMessage(error) });
  }
}

/** Asks for the next page while fewer results are loaded than the registry counts. */
export function loadMore(): void {
  const s = registrySearchStore.get();
  if (s.query === "" || s.searching || s.loadingMore || s.items.length >= s.total) return;
  registrySearchStore.update({ loadingMore: true });
  void fetchPage(generation, s.query, s.items.length);
}
