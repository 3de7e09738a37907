// A pane's input on its way to the page. Each command is its own HTTP request, and requests in
// flight together may reach the program in any order: a key sent after a click could reach the
// page first and land where the click had not yet put the focus. So one batch is in flight at a
// time, and what comes meanwhile goes in the next batch.

export class InputQueue {
  private waiting: unknown[] = [];
  private sending = false;
  private scheduled = false;

  /** `deliver` sends one batch; the next one goes once it has settled. */
  constructor(private readonly deliver: (events: unknown[]) => Promise<unknown>) {}

  push(event: unknown): void {
    this.waiting.push(event);
    if (this.sending || this.scheduled) return;
    // Events of one task go together.
    this.scheduled = true;
    queueMicrotask(() => {
      this.scheduled = false;
      this.flush();
    });
  }

  private flush(): void {
    if (this.sending || this.waiting.length === 0) return;
    const events = this.waiting;
    this.waiting = [];
    this.sending = true;
    void this.deliver(events)
      .catch(() => undefined)
      .finally(() => {
        this.sending = false;
        this.flush();
      });
  }
}
