// Cancellation tokens shaped like the extension API's, used by the endpoint and by providers.
import { Emitter } from "./event";

export interface Token {
  readonly isCancellationRequested: boolean;
  readonly onCancellationRequested: (listener: () => unknown) => { dispose(): void };
}

export class TokenSource {
  private cancelled = false;
  private readonly emitter = new Emitter<void>();
  readonly token: Token;

  constructor(parent?: Token) {
    const self = this;
    this.token = {
      get isCancellationRequested() {
        return self.cancelled;
      },
      onCancellationRequested: (listener) => this.emitter.event(listener),
    };
    parent?.onCancellationRequested(() => this.cancel());
  }

  cancel(): void {
    if (this.cancelled) return;
    this.cancelled = true;
    this.emitter.fire();
    this.emitter.dispose();
  }

  dispose(): void {
    this.emitter.dispose();
  }
}

export const neverCancelled: Token = Object.freeze({
  isCancellationRequested: false,
  onCancellationRequested: () => ({ dispose() {} }),
});

export class CanceledError extends Error {
  constructor() {
    super("Canceled");
    this.name = "Canceled";
  }
}
