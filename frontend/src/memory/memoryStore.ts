import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { listen } from "../ipc/events";
import type { MemoryListing, MemoryPreview } from "../ipc/memoryTypes";
import { createStore, useStore } from "../store/store";

// The memory listing and the preview of what a new agent gets, reloaded on every change.

export interface MemoryState {
  listing: MemoryListing | null;
  preview: MemoryPreview | null;
  error: string | null;
}

export const memoryStore = createStore<MemoryState>({ listing: null, preview: null, error: null });

export function useMemory<S>(select: (s: MemoryState) => S): S {
  return useStore(memoryStore, select);
}

let sequence = 0;

export async function loadMemory(): Promise<void> {
  const mine = ++sequence;
  try {
    const [listing, preview] = await Promise.all([api.memory.memoryList(), api.memory.memoryPreview()]);
    if (mine === sequence) memoryStore.set({ listing, preview, error: null });
  } catch (error) {
    if (mine === sequence) memoryStore.update({ error: errorMessage(error) });
  }
}

let subscribed = false;

/** Reloads on "memory-changed" and "vantor-changed"; subscribes once. */
export function watchMemory(): void {
  if (subscribed) return;
  subscribed = true;
  void listen("memory-changed", () => void loadMemory());
  void listen("vantor-changed", () => void loadMemory());
}
