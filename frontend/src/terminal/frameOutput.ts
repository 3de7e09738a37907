// Output goes into the terminals once per animation frame: what arrives for a pane within one frame
// is joined into one write, so each emulator parses and draws once per frame however many small
// writes its program made, and one callback per frame serves every pane of the page. A page that
// gets no frames (a hidden tab, a background window) is flushed by a timer instead, so the
// emulators keep parsing and show the exact screen when they are drawn again.
//
// Drawing costs the page a price per frame that draws anything (its paint and layers cover every
// pane on it, changed or not) and a price per pane drawn. Output written in one frame is drawn in
// the next, and that frame's main-thread time is measured. When drawing a batch took long, the frame
// after a batch writes nothing, so frames that draw alternate with frames that leave the page idle
// for input and answers; and how many panes a batch takes follows the measured time: a batch over
// budget halves it, a quick one lets one more pane in. Panes left over keep their output (joined
// with what comes next) and go first in the next batch, so each pane is written within a bounded
// number of frames. The pane with the keyboard is outside the share and goes first in every batch;
// right after a key its output goes to its emulator as it arrives, so what is typed echoes at once.

export const NO_FRAME_FLUSH_MS = 100;
/** A batch whose drawing took longer than this is followed by a frame that writes nothing. */
export const HEAVY_DRAW_MS = 10;
/** A batch whose drawing took longer than this halves the panes the next batches take. */
export const OVER_BUDGET_MS = 24;
/** A batch drawn within this lets one more pane into the next batches. */
export const UNDER_BUDGET_MS = 14;
export const MIN_PANES_PER_FRAME = 4;
/** How long after a key the pane's output skips the frame that rests. */
export const ECHO_MS = 500;
/** The most characters of a pane's output one write hands its emulator. */
export const CHUNK_CHARS = 64 * 1024;

/** One frame as the clock saw it. */
export interface FrameTick {
  /** False when the page gets no frames and a timer stands in: nothing is drawn. */
  drawn: boolean;
  /** Main-thread milliseconds the frame before this one took, from its start to the first task after it. */
  lastFrameMs: number;
}

export interface FrameClock {
  /** Runs `run` once at the next frame; the answer cancels it. */
  next(run: (tick: FrameTick) => void): () => void;
  now(): number;
}

/** Animation frames, with a timer standing in when none come; each frame's cost is read by the next. */
class BrowserFrames implements FrameClock {
  private lastFrameMs = 0;

  now(): number {
    return performance.now();
  }

  next(run: (tick: FrameTick) => void): () => void {
    let frame = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const cancel = () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
    frame = requestAnimationFrame((start) => {
      cancel();
      run({ drawn: true, lastFrameMs: this.lastFrameMs });
      // A timer set now runs after this frame's drawing and after the parsing this frame's writes
      // started (timers run in order): the frame's cost, as the next frame will read it.
      setTimeout(() => (this.lastFrameMs = performance.now() - start));
    });
    timer = setTimeout(() => {
      cancel();
      run({ drawn: false, lastFrameMs: 0 });
    }, NO_FRAME_FLUSH_MS);
    return cancel;
  }
}

export const browserFrames: FrameClock = new BrowserFrames();

type Write = (data: string, done?: () => void) => void;

export class FrameOutputs {
  private readonly waiting = new Set<PaneOutput>();
  private cancel: (() => void) | null = null;
  private share = Infinity;
  /** Panes written in the frame before, and in the one before that (0: none, or no frame). */
  private wroteLast = 0;
  private wroteBefore = 0;
  /** Main-thread time of the last frame that drew a batch. */
  private drawMs = 0;
  /** The frame before wrote nothing on purpose. */
  private rested = false;

  constructor(private readonly clock: FrameClock = browserFrames) {}

  /** The output of one pane, written with `write` once per frame; `focused` says whether the pane has the keyboard. */
  open(write: Write, focused: () => boolean = () => false): PaneOutput {
    return new PaneOutput(write, focused, this.clock, {
      want: (output) => {
        this.waiting.add(output);
        this.schedule();
      },
      drop: (output) => {
        this.waiting.delete(output);
        if (this.waiting.size === 0 && this.wroteLast === 0 && this.wroteBefore === 0) this.stopClock();
      },
    });
  }

  /** Panes with output waiting for the next frame. */
  get pending(): number {
    return this.waiting.size;
  }

  /** How many panes with output a batch takes, besides the one with the keyboard. */
  get panesPerFrame(): number {
    return this.share;
  }

  private stopClock(): void {
    this.cancel?.();
    this.cancel = null;
  }

  private schedule(): void {
    if (this.cancel) return;
    this.cancel = this.clock.next((tick) => this.flush(tick));
  }

  private flush(tick: FrameTick): void {
    this.cancel = null;
    const waiting = [...this.waiting];
    const focused = waiting.find((output) => output.focused());
    const others = waiting.filter((o) => o !== focused).slice(0, this.share);
    if (!tick.drawn) {
      // No frame came: nothing is measured, and the batch is an ordinary one.
      this.rested = false;
      this.wroteBefore = this.wroteLast = 0;
      focused?.flush();
      for (const output of others) output.flush();
      if (this.waiting.size > 0) this.schedule();
      return;
    }
    // The frame before drew what was written the frame before it.
    if (this.wroteBefore > 0) this.measured(tick.lastFrameMs, this.wroteBefore);
    // Never two rests in a row, so a pane waits at most one frame more than its turn.
    const rest = !this.rested && this.wroteLast > 0 && this.drawMs > HEAVY_DRAW_MS;
    let wrote = 0;
    if (focused && (!rest || focused.typedWithin(ECHO_MS))) {
      focused.flush();
      wrote += 1;
    }
    if (!rest) {
      for (const output of others) output.flush();
      wrote += others.length;
    }
    this.rested = rest;
    this.wroteBefore = this.wroteLast;
    this.wroteLast = wrote;
    // The clock runs on for the frames that draw and measure what was written.
    if (this.waiting.size > 0 || this.wroteLast > 0 || this.wroteBefore > 0) this.schedule();
  }

  private measured(ms: number, panes: number): void {
    this.drawMs = ms;
    if (ms > OVER_BUDGET_MS) this.share = Math.max(MIN_PANES_PER_FRAME, Math.floor(Math.min(this.share, panes) / 2));
    else if (ms < UNDER_BUDGET_MS && Number.isFinite(this.share)) this.share += 1;
  }
}

interface Frames {
  want(output: PaneOutput): void;
  drop(output: PaneOutput): void;
}

export class PaneOutput {
  private parts: string[] = [];
  private closed = false;
  private typedAt = -Infinity;

  constructor(
    private readonly write: Write,
    readonly focused: () => boolean,
    private readonly clock: FrameClock,
    private readonly frames: Frames,
  ) {}

  /**
   * Queues `data` for the next frame. Output whose completion matters (a replay: the pane tells
   * the emulator's answers to it apart by it) goes at once, after what waits, as a write of its own;
   * so does the output of the pane with the keyboard right after a key, most likely its echo, which
   * the emulator then parses at once and draws in the next frame.
   */
  push(data: string, done?: () => void): void {
    if (this.closed) return;
    if (done || (this.typedWithin(ECHO_MS) && this.focused())) {
      this.flush();
      this.writeInChunks(data, done);
      return;
    }
    this.parts.push(data);
    this.frames.want(this);
  }

  /** The user typed into this pane: its next output is likely the echo. */
  typed(): void {
    this.typedAt = this.clock.now();
  }

  typedWithin(ms: number): boolean {
    return this.clock.now() - this.typedAt <= ms;
  }

  /** Writes what waits now (before anything that must follow it, such as a reset). */
  flush(): void {
    if (this.parts.length === 0) return;
    const data = this.parts.length === 1 ? this.parts[0] : this.parts.join("");
    this.parts = [];
    this.frames.drop(this);
    this.writeInChunks(data);
  }

  /**
   * The emulator parses each write whole, and between writes yields to the page once it has parsed
   * for a while: a long output goes in chunks, so parsing it never holds the page for long at once.
   */
  private writeInChunks(data: string, done?: () => void): void {
    let at = 0;
    while (data.length - at > CHUNK_CHARS) {
      // Not between the two halves of a character outside the basic plane.
      const end = isHighSurrogate(data.charCodeAt(at + CHUNK_CHARS - 1)) ? at + CHUNK_CHARS - 1 : at + CHUNK_CHARS;
      this.write(data.slice(at, end));
      at = end;
    }
    this.write(at === 0 ? data : data.slice(at), done);
  }

  /** Drops what waits; nothing is written after this. */
  dispose(): void {
    this.closed = true;
    this.parts = [];
    this.frames.drop(this);
  }
}

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

/** The page's one set of terminal frames. */
export const terminalFrames = new FrameOutputs();
