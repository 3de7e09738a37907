// Keystrokes go to the session one write at a time: commands run concurrently on the native side,
// so two writes in flight together could arrive swapped. Input typed meanwhile goes as one write.

export class OrderedWrites {
  private unsent = "";
  private busy = false;

  constructor(private readonly send: (data: string) => Promise<unknown>) {}

  push(data: string): void {
    this.unsent += data;
    if (!this.busy) void this.drain();
  }

  /** True when nothing is waiting or in flight. */
  get idle(): boolean {
    return !this.busy && this.unsent === "";
  }

  private async drain(): Promise<void> {
    this.busy = true;
    while (this.unsent) {
      const data = this.unsent;
      this.unsent = "";
      await this.send(data).catch(() => undefined);
    }
    this.busy = false;
  }
}
