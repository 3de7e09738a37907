// Output goes into the emulator with flow control: the emulator drops input once too much waits
// to be parsed, and the session's channel cannot be paused, so what arrives beyond the high-water
// mark waits here and follows as the emulator catches up.

export const HIGH_WATER_CHARS = 4 * 1024 * 1024;

type Write = (data: string, done: () => void) => void;

export class EmulatorFeed {
  private inFlight = 0;
  private readonly held: { data: string; done?: () => void }[] = [];

  constructor(
    private readonly write: Write,
    private readonly highWater = HIGH_WATER_CHARS,
  ) {}

  push(data: string, done?: () => void): void {
    if (this.held.length > 0 || this.inFlight >= this.highWater) this.held.push({ data, done });
    else this.send(data, done);
  }

  /** Characters handed to the emulator and not yet parsed, plus those waiting here. */
  get backlog(): number {
    return this.inFlight + this.held.reduce((n, h) => n + h.data.length, 0);
  }

  private send(data: string, done?: () => void): void {
    this.inFlight += data.length;
    this.write(data, () => {
      this.inFlight -= data.length;
      done?.();
      while (this.held.length > 0 && this.inFlight < this.highWater) {
        const next = this.held.shift()!;
        this.send(next.data, next.done);
      }
    });
  }
}
