import { describe, expect, it } from "vitest";
import { FrameOutputs, type FrameClock } from "../../src/terminal/frameOutput";

// A frame clock that runs its callback only when the test says a frame has come.
class ManualFrames implements FrameClock {
  private queued: (() => void)[] = [];
  requested = 0;
  next(run: () => void) {
    this.requested += 1;
    this.queued.push(run);
    return () => {
      this.queued = this.queued.filter((r) => r !== run);
    };
  }
  frame() {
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
  const open = (pane: string) => outputs.open((data, done) => writes.push({ pane, data, done }));
  return { frames, outputs, writes, open };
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
});
