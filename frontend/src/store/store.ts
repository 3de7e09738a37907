import { useSyncExternalStore } from "react";

// Small observable stores: a value, set, subscribe. Views subscribe to the slices they draw.

export interface Store<T> {
  get(): T;
  set(next: T | ((current: T) => T)): void;
  update(patch: Partial<T>): void;
  subscribe(listener: () => void): () => void;
}

export function createStore<T extends object>(initial: T): Store<T> {
  let value = initial;
  const listeners = new Set<() => void>();
  const set = (next: T | ((current: T) => T)) => {
    const resolved = typeof next === "function" ? (next as (c: T) => T)(value) : next;
    if (Object.is(resolved, value)) return;
    value = resolved;
    for (const l of [...listeners]) l();
  };
  return {
    get: () => value,
    set,
    update: (patch) => set({ ...value, ...patch }),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** Subscribes a component to one slice of a store; it redraws only when that slice changes. */
export function useStore<T extends object, S>(store: Store<T>, select: (value: T) => S): S {
  return useSyncExternalStore(
    store.subscribe,
    () => select(store.get()),
    () => select(store.get()),
  );
}
