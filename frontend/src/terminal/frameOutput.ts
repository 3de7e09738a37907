// Output goes into the terminals once per animation frame: what arrives for a pane within one frame
// is joined into one write, so each emulator parses and draws once per frame however many small
// writes its program made, and one callback per frame serves every pane of the page. A page that
// gets no frames (a hidden tab, a background window) is flushed by a timer instead, so the
// emulators keep parsing and show the exact screen when they are drawn again.

export const NO_FRAME_FLUSH_MS = 100;

export interface FrameClock {
  /** Runs `run` once at the next frame; the answer cancels it. */
  next(run: () => void): () => void;
}

export const browserFrames: FrameClock = {
  next(run) {
    let frame = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const cancel = () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
    const go = () => {
      cancel();
      run();
    };
    frame = requestAnimationFrame(go);
    timer = setTimeout(go, NO_FRAME_FLUSH_MS);
    return cancel;
  },
};

type Write = (data: string, done?: () => void) => void;

export class FrameOutputs {
  private readonly waiting = new Set<PaneOutput>();
  private cancel: (() => void) | null = null;

  constructor(private readonly clock: FrameClock = browserFrames) {}

  /** The output of one pane, written with `write` once per frame. */
  open(write: Write): PaneOutput {
    return new PaneOutput(write, {
      want: (output) => {
        this.waiting.add(output);
        this.cancel ??= this.clock.next(() => this.flush());
      },
      drop: (output) => {
        this.waiting.delete(output);
        if (this.waiting.size === 0) this.stopClock();
      },
    });
  }

  /** Panes with output waiting for the next frame. */
  get pending(): number {
    return this.waiting.size;
  }

  private stopClock(): void {
    this.cancel?.();
    this.cancel = null;
  }

  private flush(): void {
    this.cancel = null;
    const outputs = [...this.waiting];
    this.waiting.clear();
    for (const output of outputs) output.flush();
  }
}

interface Frames {
  want(output: PaneOutput): void;
  drop(output: PaneOutput): void;
}

export class PaneOutput {
  private parts: string[] = [];
  private closed = false;

  constructor(
    private readonly write: Write,
    private readonly frames: Frames,
  ) {}

  /**
   * Queues `data` for the next frame. Output whose completion matters (a replay: the pane tells
   * the emulator's answers to it apart by it) goes at once, after what waits, as a write of its own.
   */
  push(data: string, done?: () => void): void {
    if (this.closed) return;
    if (done) {
      this.flush();
      this.write(data, done);
      return;
    }
    this.parts.push(data);
    this.frames.want(this);
  }

  /** Writes what waits now (before anything that must follow it, such as a reset). */
  flush(): void {
    if (this.parts.length === 0) return;
    const data = this.parts.length === 1 ? this.parts[0] : this.parts.join("");
    this.parts = [];
    this.frames.drop(this);
    this.write(data);
  }

  /** Drops what waits; nothing is written after this. */
  dispose(): void {
    this.closed = true;
    this.parts = [];
    this.frames.drop(this);
  }
}

/** The page's one set of terminal frames. */
export const terminalFrames = new FrameOutputs();
