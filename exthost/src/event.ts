// The event emitter behind every `onDid…` of the extension API.

export type Listener<T> = (value: T) => unknown;
export type Event<T> = (listener: Listener<T>, thisArg?: unknown, disposables?: { dispose(): unknown }[]) => { dispose(): void };

export class Emitter<T> {
  private listeners = new Set<Listener<T>>();
  private disposed = false;

  readonly event: Event<T> = (listener, thisArg, disposables) => {
    const bound: Listener<T> = thisArg === undefined ? listener : (value) => listener.call(thisArg, value);
    if (!this.disposed) this.listeners.add(bound);
    const subscription = { dispose: () => void this.listeners.delete(bound) };
    disposables?.push(subscription);
    return subscription;
  };

  /** Calls every listener; one listener's failure reaches neither the others nor the caller. */
  fire(value: T): void {
    for (const listener of [...this.listeners]) {
      try {
        listener(value);
      } catch (error) {
        console.error("[exthost] event listener failed:", error);
      }
    }
  }

  dispose(): void {
    this.disposed = true;
    this.listeners.clear();
  }
}
