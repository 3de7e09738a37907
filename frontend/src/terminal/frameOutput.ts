// Output goes into the terminals once per animation frame: what arrives for a pane within one frame
// is joined into one write, so each emulator parses and draws once per frame however many small
// writes its program made, and one callback per frame serves every pane of the page. A page that
// gets no frames (a hidden tab, a background window) is flushed by a timer instead, so the
// emulators keep parsing and show the exact screen when they are drawn again.
//
// Many busy panes share the frame: how many get their output in one frame follows how long frames
// take. A frame that comes late halves the share, a quick one lets one more pane in; the panes left over keep
// their output (joined with what comes next) and go first in the next frame. The pane with the
// keyboard is outside the share: its output goes first in every frame, so what is typed echoes at once.

export const NO_FRAME_FLUSH_MS = 100;
export const SLOW_FRAME_MS = 24;
export const QUICK_FRAME_MS = 18;
export const MIN_PANES_PER_FRAME = 2;

export interface FrameClock {
  /** Runs `run` once at the next frame; the answer cancels it. */
  next(run: () => void): () => void;
  now(): number;
}

export const browserFrames: FrameClock = {
  now: () => performance.now(),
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

  /** The output of one pane, written with `write` once per frame; `focused` says whether the pane has the keyboard. */
  open(write: Write, focused: () => boolean = () => false): PaneOutput {
    return new PaneOutput(write, focused, {
      want: (output) => {
        this.waiting.add(output);
        this.schedule();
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

  private share = Infinity;
  private requestedAt = 0;

  /** How many panes with output the next frame takes. */
  get panesPerFrame(): number {
    return this.share;
  }

  private schedule(): void {
    if (this.cancel) return;
    this.requestedAt = this.clock.now();
    this.cancel = this.clock.next(() => this.flush());
  }

  private flush(): void {
    this.cancel = null;
    // A frame asked for and long in coming tells that frames are slow.
    const late = this.clock.now() - this.requestedAt;
    if (late > SLOW_FRAME_MS) this.share = Math.max(MIN_PANES_PER_FRAME, Math.floor(Math.min(this.share, this.waiting.size) / 2));
    else if (late < QUICK_FRAME_MS && Number.isFinite(this.share)) this.share += 1;
    const waiting = [...this.waiting];
    const focused = waiting.find((output) => output.focused());
    focused?.flush();
    for (const output of waiting.filter((o) => o !== focused).slice(0, this.share)) output.flush();
    if (this.waiting.size > 0) this.schedule();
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
    readonly focused: () => boolean,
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
