// Browsers keep only about 16 live WebGL contexts and take the oldest away beyond that. Terminals
// stay well below with their own cap; a pane beyond it draws with the DOM renderer.

export const MAX_WEBGL_TERMINALS = 12;

export class ContextBudget {
  private used = 0;

  constructor(private readonly limit: number) {}

  /** Takes one context if the cap allows; false when every context is in use. */
  take(): boolean {
    if (this.used >= this.limit) return false;
    this.used += 1;
    return true;
  }

  give(): void {
    if (this.used > 0) this.used -= 1;
  }

  get inUse(): number {
    return this.used;
  }
}

export const webglContexts = new ContextBudget(MAX_WEBGL_TERMINALS);
