// @vitest-environment node
import { describe, expect, it } from "vitest";
import { FrameOutputs, MIN_PANES_PER_FRAME, type FrameClock } from "../../src/terminal/frameOutput";

// A frame clock that runs its callback only when the test says a frame has come.
class ManualFrames implements FrameClock {
  private queued: (() => void)[] = [];
  requested = 0;
  time = 0;
  now() {
    return this.time;
  }
  next(run: () => void) {
    this.requested += 1;
    this.queued.push(run);
    return () => {
      this.queued = this.queued.filter((r) => r !== run);
    };
  }
  frame(ms = 16) {
    this.time += ms;
    const runs = this.queued;
    this.queued = [];
    for (const run of runs) run();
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
    // Nothing new: no frame is asked for, nothing is written.
    frames.frame();
    expect(writes).toHaveLength(2);
    expect(frames.requested).toBe(1);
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
    expect(frames.waiting).toBe(0);
  });

  it("under slow frames fewer panes take their output per frame, in turn, and nothing is lost", () => {
    const { frames, outputs, writes, open } = setup();
    const panes = Array.from({ length: 12 }, (_, i) => open(`p${i}`));
    const sent = new Map<string, string>();
    const push = (round: number) =>
      panes.forEach((p, i) => {
        p.push(`${round};`);
        sent.set(`p${i}`, (sent.get(`p${i}`) ?? "") + `${round};`);
      });
    push(0);
    frames.frame();
    expect(writes).toHaveLength(12);
    // Frames that take 50 ms: each one takes half the panes of the one before, down to the floor.
    push(1);
    frames.frame(50);
    push(2);
    frames.frame(50);
    expect(outputs.panesPerFrame).toBeLessThan(12);
    for (let i = 0; i < 6; i++) frames.frame(50);
    expect(outputs.panesPerFrame).toBe(MIN_PANES_PER_FRAME);
    // Quick frames let more in again, and every pane's output arrives whole and in order.
    for (let i = 0; i < 20 && outputs.pending > 0; i++) frames.frame(10);
    expect(outputs.pending).toBe(0);
    const got = new Map<string, string>();
    for (const w of writes) got.set(w.pane, (got.get(w.pane) ?? "") + w.data);
    expect(got).toEqual(sent);
  });

  it("the pane with the keyboard goes first in every frame, outside the share, while the others take turns", () => {
    const { frames, outputs, writes, open, focus } = setup();
    const panes = Array.from({ length: 8 }, (_, i) => open(`p${i}`));
    const push = () => panes.forEach((p, i) => p.push(`${i}`));
    push();
    frames.frame();
    // Slow frames bring the share down to its floor.
    for (let i = 0; i < 6; i++) {
      push();
      frames.frame(50);
    }
    expect(outputs.panesPerFrame).toBe(MIN_PANES_PER_FRAME);
    focus("p7");
    for (let i = 0; i < 3; i++) {
      writes.length = 0;
      push();
      frames.frame(50);
      expect(writes[0].pane).toBe("p7");
      expect(writes.filter((w) => w.pane !== "p7")).toHaveLength(MIN_PANES_PER_FRAME);
    }
  });
});
