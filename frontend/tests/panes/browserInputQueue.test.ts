// @vitest-environment node
import { describe, expect, it } from "vitest";
import { InputQueue } from "../../src/panes/browser/inputQueue";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("a pane's input queue", () => {
  it("sends one batch at a time, in order, and batches what comes meanwhile", async () => {
    const batches: unknown[][] = [];
    const answers: Array<() => void> = [];
    let inFlight = 0;
    let most = 0;
    const queue = new InputQueue((events) => {
      batches.push(events);
      inFlight += 1;
      most = Math.max(most, inFlight);
      return new Promise<void>((resolve) => answers.push(() => { inFlight -= 1; resolve(); }));
    });
    queue.push("down");
    queue.push("up");
    await settle();
    queue.push("h");
    queue.push("e");
    await settle();
    expect(batches).toEqual([["down", "up"]]);
    answers.shift()!();
    await settle();
    expect(batches).toEqual([["down", "up"], ["h", "e"]]);
    queue.push("l");
    answers.shift()!();
    await settle();
    expect(batches).toEqual([["down", "up"], ["h", "e"], ["l"]]);
    expect(most).toBe(1);
  });

  it("goes on after a failed batch", async () => {
    const batches: unknown[][] = [];
    let fail = true;
    const queue = new InputQueue((events) => {
      batches.push(events);
      const failing = fail;
      fail = false;
      return failing ? Promise.reject(new Error("closed")) : Promise.resolve();
    });
    queue.push(1);
    await settle();
    queue.push(2);
    await settle();
    expect(batches).toEqual([[1], [2]]);
  });
});
