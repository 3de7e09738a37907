// A pane's input on its way to the page. Each command is its own HTTP request, and requests in
// flight together may reach the program in any order: a key sent after a click could reach the
// page first and land where the click had not yet put the focus. So one batch is in flight at a
// time, and what comes meanwhile goes in the next batch. Input that goes by a command of its own
// (dictated text, a key said aloud) takes its turn in the same line, so it reaches the page after
// the click that focused the field it is meant for.

type Step = { events: unknown[] } | { run: () => Promise<unknown> };

export class InputQueue {
  private steps: Step[] = [];
  private sending = false;
  private scheduled = false;

  /** `deliver` sends one batch; the next step goes once it has settled. */
  constructor(private readonly deliver: (events: unknown[]) => Promise<unknown>) {}

  push(event: unknown): void {
    const last = this.steps.at(-1);
    if (last && "events" in last) last.events.push(event);
    else this.steps.push({ events: [event] });
    this.start();
  }

  /** Runs `task` once the input pushed before it has gone; input pushed meanwhile waits for it. */
  after<T>(task: () => Promise<T>): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      this.steps.push({ run: () => task().then(resolve, reject) });
      this.start();
    });
  }

  private start(): void {
    if (this.sending || this.scheduled) return;
    // Events of one task go together.
    this.scheduled = true;
    queueMicrotask(() => {
      this.scheduled = false;
      this.flush();
    });
  }

  private flush(): void {
    if (this.sending) return;
    const step = this.steps.shift();
    if (!step) return;
    this.sending = true;
    const sent = "events" in step ? this.deliver(step.events) : step.run();
    void sent
      .catch(() => undefined)
      .finally(() => {
        this.sending = false;
        this.flush();
      });
  }
}

const paneQueues = new Map<string, InputQueue>();

/** Makes `queue` the line of input for `pane` until the returned function is called. */
export function registerPaneInput(pane: string, queue: InputQueue): () => void {
  paneQueues.set(pane, queue);
  return () => {
    if (paneQueues.get(pane) === queue) paneQueues.delete(pane);
  };
}

/** Runs `task` behind the input `pane` has not yet handed to the page (at once for a pane not shown). */
export function afterPaneInput<T>(pane: string, task: () => Promise<T>): Promise<T> {
  const queue = paneQueues.get(pane);
  return queue ? queue.after(task) : task();
}
