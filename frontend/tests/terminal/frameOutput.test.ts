// @vitest-environment node
import { describe, expect, it } from "vitest";
import { ECHO_MS, FrameOutputs, MIN_PANES_PER_FRAME, OVER_BUDGET_MS, CHUNK_CHARS, type FrameClock, type FrameTick } from "../../src/terminal/frameOutput";

// A frame clock that runs its callback only when the test says a frame has come, and tells it how
// long the frame before took on the main thread.
class ManualFrames implements FrameClock {
  private queued: ((tick: FrameTick) => void)[] = [];
  requested = 0;
  time = 0;
  now() {
    return this.time;
  }
  next(run: (tick: FrameTick) => void) {
    this.requested += 1;
    this.queued.push(run);
    return () => {
      this.queued = this.queued.filter((r) => r !== run);
    };
  }
  /** A frame that comes `ms` after the last; the one before it took `lastFrameMs` of work. */
  frame(ms = 16, lastFrameMs = 4, drawn = true) {
    this.time += ms;
    const runs = this.queued;
    this.queued = [];
    for (const run of runs) run({ drawn, lastFrameMs });
  }
  get waiting() {
    return this.queued.length;
  }
}

function setup() {
  const frames = new ManualFrames();
  const outputs = new FrameOutputs(frames);
  const writes: { pane: string; data: string; done?: () => void }[] = [];
  let focused: string | null = null;
  const open = (pane: string) =>
    outputs.open(
      (data, done) => writes.push({ pane, data, done }),
      () => focused === pane,
    );
  return { frames, outputs, writes, open, focus: (pane: string | null) => (focused = pane) };
}

/** Every pane's output joined in the order it was written. */
const joined = (writes: { pane: string; data: string }[]) => {
  const got = new Map<string, string>();
  for (const w of writes) got.set(w.pane, (got.get(w.pane) ?? "") + w.data);
  return got;
};

describe("terminal output per frame", () => {
  it("joins what a pane gets within one frame into one write, and serves all panes with one frame", () => {
    const { frames, writes, open } = setup();
    const a = open("a");
    const b = open("b");
    a.push("one ");
    b.push("x");
    a.push("two");
    expect(writes).toEqual([]);
    expect(frames.requested).toBe(1);
    frames.frame();
    expect(writes.map(({ pane, data }) => [pane, data])).toEqual([
      ["a", "one two"],
      ["b", "x"],
    ]);
    // Nothing new: the clock runs on only for the frames that draw and measure what was written.
    frames.frame();
    frames.frame();
    expect(frames.waiting).toBe(0);
    const asked = frames.requested;
    frames.frame();
    expect(writes).toHaveLength(2);
    expect(frames.requested).toBe(asked);
    a.push("three");
    frames.frame();
    expect(writes.at(-1)).toMatchObject({ pane: "a", data: "three" });
  });

  it("writes output with a completion at once and alone, after what waited", () => {
    const { frames, writes, open } = setup();
    const a = open("a");
    const done: string[] = [];
    a.push("live ");
    a.push("replay", () => done.push("replay"));
    a.push("after");
    expect(writes.map((w) => w.data)).toEqual(["live ", "replay"]);
    writes[1].done!();
    expect(done).toEqual(["replay"]);
    frames.frame();
    expect(writes.map((w) => w.data)).toEqual(["live ", "replay", "after"]);
    expect(writes[2].done).toBeUndefined();
  });

  it("hands a long output over in bounded chunks, whole and in order, never between a surrogate pair, a completion on the last", () => {
    const { frames, writes, open } = setup();
    const a = open("a");
    // An emoji straddles the first cut.
    const long = "x".repeat(CHUNK_CHARS - 1) + "😀" + "y".repeat(2 * CHUNK_CHARS + 10);
    a.push(long.slice(0, 10));
    a.push(long.slice(10));
    frames.frame();
    const replay = "r".repeat(CHUNK_CHARS + 1);
    const done = () => undefined;
    a.push(replay, done);
    const chunks = writes.map((w) => w.data);
    expect(chunks.length).toBe(6);
    for (const chunk of chunks) {
      expect(chunk.length).toBeLessThanOrEqual(CHUNK_CHARS);
      expect(/[\ud800-\udbff]$/.test(chunk)).toBe(false);
    }
    expect(chunks.slice(0, 4).join("")).toBe(long);
    expect(chunks.slice(4).join("")).toBe(replay);
    expect(writes.map((w) => w.done)).toEqual([undefined, undefined, undefined, undefined, undefined, done]);
  });

  it("flushes at once when asked, so what came before a reset goes in before it", () => {
    const { frames, writes, outputs, open } = setup();
    const a = open("a");
    a.push("old");
    a.flush();
    expect(writes.map((w) => w.data)).toEqual(["old"]);
    expect(outputs.pending).toBe(0);
    frames.frame();
    expect(writes).toHaveLength(1);
  });

  it("a disposed pane writes nothing more and stops asking for frames", () => {
    const { frames, writes, outputs, open } = setup();
    const a = open("a");
    const b = open("b");
    a.push("lost");
    b.push("kept");
    a.dispose();
    a.push("after");
    frames.frame();
    expect(writes.map((w) => w.pane)).toEqual(["b"]);
    b.push("x");
    b.dispose();
    expect(outputs.pending).toBe(0);
    // The frames that draw and measure the last batch, then none.
    frames.frame();
    frames.frame();
    expect(frames.waiting).toBe(0);
    expect(writes.map((w) => w.pane)).toEqual(["b"]);
  });

  // Frames where every pane gets output each frame, drawing takes `drawMs`; answers which panes each frame wrote.
  function streaming(count: number, rounds: number, drawMs: (written: number) => number, focusOn?: string) {
    const env = setup();
    const panes = Array.from({ length: count }, (_, i) => env.open(`p${i}`));
    if (focusOn) env.focus(focusOn);
    const sent = new Map<string, string>();
    const perFrame: string[][] = [];
    let writtenBefore = 0;
    for (let round = 0; round < rounds; round++) {
      panes.forEach((p, i) => {
        p.push(`${round};`);
        sent.set(`p${i}`, (sent.get(`p${i}`) ?? "") + `${round};`);
      });
      const before = env.writes.length;
      // The frame before drew what was written the frame before it.
      env.frames.frame(16, drawMs(writtenBefore));
      const wrote = env.writes.slice(before).map((w) => w.pane);
      perFrame.push(wrote);
      writtenBefore = perFrame.at(-2)?.length ?? 0;
    }
    return { ...env, panes, sent, perFrame };
  }

  it("writes every frame while drawing is cheap", () => {
    const { perFrame } = streaming(12, 10, () => 5);
    expect(perFrame.every((wrote) => wrote.length === 12)).toBe(true);
  });

  it("under heavy drawing, a frame that writes is followed by one that rests, batches shrink to the budget, and nothing is lost", () => {
    // Drawing costs 8 ms a frame plus 2 ms a pane: over budget beyond 8 panes.
    const { perFrame, writes, sent, outputs, frames } = streaming(24, 40, (n) => (n === 0 ? 3 : 8 + 2 * n));
    const later = perFrame.slice(10);
    // No two frames in a row write, and none rests twice in a row.
    for (let i = 1; i < later.length; i++) expect(later[i].length > 0 && later[i - 1].length > 0).toBe(false);
    for (let i = 1; i < later.length; i++) expect(later[i].length === 0 && later[i - 1].length === 0).toBe(false);
    // The batches follow the measured cost down to where it fits the budget.
    expect(outputs.panesPerFrame).toBeLessThan(24);
    expect(outputs.panesPerFrame).toBeGreaterThanOrEqual(MIN_PANES_PER_FRAME);
    expect(Math.max(...later.map((w) => w.length))).toBeLessThanOrEqual(Math.ceil((OVER_BUDGET_MS - 8) / 2) + 1);
    // Every pane is written within a bounded number of frames: its turn, and one rest per turn.
    const bound = 2 * Math.ceil(24 / outputs.panesPerFrame) + 2;
    for (let p = 0; p < 24; p++) {
      const frameIndexes = later.flatMap((wrote, i) => (wrote.includes(`p${p}`) ? [i] : []));
      expect(frameIndexes.length).toBeGreaterThan(0);
      for (let i = 1; i < frameIndexes.length; i++) expect(frameIndexes[i] - frameIndexes[i - 1]).toBeLessThanOrEqual(bound);
    }
    // What waits is written whole and in order once the producers stop.
    for (let i = 0; i < 60 && outputs.pending > 0; i++) frames.frame(16, 3);
    expect(outputs.pending).toBe(0);
    expect(joined(writes)).toEqual(sent);
  });

  it("the pane with the keyboard goes first in every batch, outside the share, and right after a key skips the rest", () => {
    const heavy = () => 40;
    const { perFrame, panes, frames, writes } = streaming(8, 20, heavy, "p7");
    const later = perFrame.slice(8);
    for (const wrote of later.filter((w) => w.length > 0)) {
      expect(wrote[0]).toBe("p7");
      expect(wrote.length - 1).toBe(MIN_PANES_PER_FRAME);
    }
    // Streaming alone does not skip the rests.
    expect(later.some((w) => w.length === 0)).toBe(true);
    // A key: the pane's output goes as it arrives, frame or not, while the others keep their turns.
    const focusedAt: boolean[] = [];
    const othersAt: number[] = [];
    for (let i = 0; i < 8; i++) {
      panes[7].typed();
      const before = writes.length;
      panes.forEach((p) => p.push("k"));
      focusedAt.push(writes.slice(before).map((w) => w.pane).join() === "p7");
      frames.frame(16, 40);
      const wrote = writes.slice(before).map((w) => w.pane);
      othersAt.push(wrote.filter((p) => p !== "p7").length);
    }
    expect(focusedAt.every(Boolean)).toBe(true);
    expect(othersAt.filter((n) => n > 0).length).toBeGreaterThanOrEqual(3);
    // A key into a pane without the keyboard does not make its output jump the frames.
    panes[2].typed();
    const unfocused = writes.length;
    panes[2].push("y");
    expect(writes).toHaveLength(unfocused);
    // Long after the last key, its output waits for the batches again.
    frames.frame(ECHO_MS + 1, 40);
    const before = writes.length;
    panes.forEach((p) => p.push("x"));
    frames.frame(16, 40);
    frames.frame(16, 40);
    expect(writes.slice(before).filter((w) => w.pane === "p7")).toHaveLength(1);
  });

  it("without frames (a hidden page) every batch goes by the timer, nothing is measured, and nothing waits for a rest", () => {
    const { frames, outputs, writes, open, focus } = setup();
    const panes = Array.from({ length: 6 }, (_, i) => open(`p${i}`));
    focus("p3");
    for (let round = 0; round < 6; round++) {
      panes.forEach((p) => p.push(`${round}`));
      frames.frame(100, 0, false);
    }
    expect(writes).toHaveLength(36);
    expect(outputs.panesPerFrame).toBe(Infinity);
    expect(outputs.pending).toBe(0);
  });
});
