// A value the native side holds for the page, such as the window's title. Commands run concurrently
// there, so two sends in flight together could land swapped and leave the older value; and a value
// that changes fifty times while fifty panes open would take as many of the page's few connections.
// One send is in flight at a time; values set meanwhile replace each other, and the newest goes
// when it returns.

export class LatestValue<T> {
  private next: { value: T } | null = null;
  private busy = false;

  constructor(private readonly send: (value: T) => Promise<unknown>) {}

  set(value: T): void {
    this.next = { value };
    if (!this.busy) void this.drain();
  }

  private async drain(): Promise<void> {
    this.busy = true;
    while (this.next) {
      const { value } = this.next;
      this.next = null;
      await this.send(value).catch(() => undefined);
    }
    this.busy = false;
  }
}
