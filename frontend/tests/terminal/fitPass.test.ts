import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { describe, expect, it } from "vitest";
import { FitPass, type Fittable } from "../../src/terminal/fitPass";

// The page's observer, driven by hand: `resized` reports containers as the browser would after a layout.
let observed: ((entries: { target: Element; contentRect: { width: number; height: number } }[]) => void) | null = null;
(globalThis as { ResizeObserver?: unknown }).ResizeObserver = class {
  constructor(callback: typeof observed) {
    observed = callback;
  }
  observe() {}
  unobserve() {}
  disconnect() {}
};
const resized = (...boxes: [Element, number, number][]) => observed?.(boxes.map(([target, width, height]) => ({ target, contentRect: { width, height } })));

function manualFrame() {
  let queued: (() => void) | null = null;
  let asked = 0;
  return {
    frame: (run: () => void) => {
      asked += 1;
      queued = run;
      return () => (queued = null);
    },
    run: () => {
      const run = queued;
      queued = null;
      run?.();
    },
    asked: () => asked,
  };
}

function pane(log: string[], name: string, room: { cols: number; rows: number } | undefined, size = { cols: 80, rows: 24 }): Fittable {
  return {
    propose: () => {
      log.push(`measure ${name}`);
      return room;
    },
    current: () => size,
    resize: (cols, rows) => {
      log.push(`resize ${name} ${cols}x${rows}`);
      Object.assign(size, { cols, rows });
    },
  };
}

describe("fitting the terminals", () => {
  it("measures every pane due before resizing any, in one frame", () => {
    const frame = manualFrame();
    const fits = new FitPass(frame.frame);
    const log: string[] = [];
    const a = pane(log, "a", { cols: 100, rows: 30 });
    const b = pane(log, "b", { cols: 60, rows: 20 });
    fits.schedule(a);
    fits.schedule(b);
    fits.schedule(a);
    expect(frame.asked()).toBe(1);
    frame.run();
    expect(log).toEqual(["measure a", "measure b", "resize a 100x30", "resize b 60x20"]);
  });

  it("leaves alone panes whose size in cells stayed, that have no size, or that fail to measure", () => {
    const frame = manualFrame();
    const fits = new FitPass(frame.frame);
    const log: string[] = [];
    const broken: Fittable = { ...pane(log, "c", undefined), propose: () => { throw new Error("torn down"); } };
    for (const p of [pane(log, "same", { cols: 80, rows: 24 }), pane(log, "hidden", undefined), broken]) fits.schedule(p);
    frame.run();
    expect(log.filter((l) => l.startsWith("resize"))).toEqual([]);
  });

  it("a pane no longer watched is not fitted", () => {
    const frame = manualFrame();
    const fits = new FitPass(frame.frame);
    const log: string[] = [];
    const a = pane(log, "a", { cols: 10, rows: 5 });
    const stop = fits.watch(document.createElement("div"), a);
    fits.schedule(a);
    stop();
    frame.run();
    expect(log).toEqual([]);
  });

  it("keeps each watched container's observed size, with no area as empty and nothing once unwatched", () => {
    const fits = new FitPass(manualFrame().frame);
    const a = document.createElement("div");
    const b = document.createElement("div");
    const stopA = fits.watch(a, pane([], "a", undefined));
    fits.watch(b, pane([], "b", undefined));
    expect(fits.observedSize(a)).toBeUndefined();
    resized([a, 640, 300], [b, 0, 300]);
    expect([fits.observedSize(a), fits.observedSize(b)]).toEqual(["640x300", ""]);
    resized([a, 320, 300]);
    expect(fits.observedSize(a)).toBe("320x300");
    stopA();
    expect(fits.observedSize(a)).toBeUndefined();
  });

  it("a fit asked for resolves once its pass has run, and when the pane stops being watched", async () => {
    const frame = manualFrame();
    const fits = new FitPass(frame.frame);
    const log: string[] = [];
    const a = pane(log, "a", { cols: 100, rows: 30 });
    const b = pane(log, "b", { cols: 50, rows: 10 });
    fits.watch(document.createElement("div"), a);
    const stopB = fits.watch(document.createElement("div"), b);
    const done: string[] = [];
    const fitted = fits.fit(a).then(() => done.push("a"));
    const gone = fits.fit(b).then(() => done.push("b"));
    await Promise.resolve();
    expect(done).toEqual([]);
    stopB();
    await gone;
    expect(done).toEqual(["b"]);
    frame.run();
    await fitted;
    expect(done).toEqual(["b", "a"]);
    expect(log).toEqual(["measure a", "resize a 100x30"]);
  });

  it("a fit resolves even when the pane cannot be measured", async () => {
    const frame = manualFrame();
    const fits = new FitPass(frame.frame);
    const broken: Fittable = { ...pane([], "c", undefined), propose: () => { throw new Error("torn down"); } };
    const fitted = fits.fit(broken);
    frame.run();
    await expect(fitted).resolves.toBeUndefined();
  });
  it("holds no pane once it is no longer watched, the first one watched included", async () => {
    setFlagsFromString("--expose-gc");
    const collect = runInNewContext("gc") as () => void;
    const fits = new FitPass(manualFrame().frame);
    const gone: WeakRef<Fittable>[] = [];
    const watchAndStop = () => {
      const closed = pane([], "closed", { cols: 80, rows: 24 });
      const stop = fits.watch(document.createElement("div"), closed);
      gone.push(new WeakRef(closed));
      stop();
    };
    watchAndStop();
    watchAndStop();
    // A pane still open keeps the page's observer in use.
    const stopOpen = fits.watch(document.createElement("div"), pane([], "open", { cols: 80, rows: 24 }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    collect();
    expect(gone.map((ref) => ref.deref() === undefined)).toEqual([true, true]);
    stopOpen();
  });
});
