import { describe, expect, it } from "vitest";
import { FitPass, type Fittable } from "../../src/terminal/fitPass";

(globalThis as { ResizeObserver?: unknown }).ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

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
});
