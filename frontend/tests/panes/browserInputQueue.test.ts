// @vitest-environment node
import { describe, expect, it } from "vitest";
import { afterPaneInput, InputQueue, registerPaneInput } from "../../src/panes/browser/inputQueue";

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

  it("runs a task after the input pushed before it, and holds the input pushed meanwhile until the task is done", async () => {
    const log: string[] = [];
    const answers: Array<() => void> = [];
    const queue = new InputQueue((events) => {
      log.push(`batch ${events.join(",")}`);
      return new Promise<void>((resolve) => answers.push(resolve));
    });
    let finishTask!: () => void;
    queue.push("move");
    await settle();
    queue.push("down");
    queue.push("up");
    const inserted = queue.after(() => {
      log.push("insert text");
      return new Promise<string>((resolve) => (finishTask = () => resolve("taken")));
    });
    queue.push("key");
    await settle();
    expect(log).toEqual(["batch move"]);
    answers.shift()!();
    await settle();
    expect(log).toEqual(["batch move", "batch down,up"]);
    answers.shift()!();
    await settle();
    expect(log).toEqual(["batch move", "batch down,up", "insert text"]);
    finishTask();
    await expect(inserted).resolves.toBe("taken");
    await settle();
    expect(log).toEqual(["batch move", "batch down,up", "insert text", "batch key"]);
  });

  it("hands a task's failure to its caller and goes on", async () => {
    const batches: unknown[][] = [];
    const queue = new InputQueue(async (events) => void batches.push(events));
    const failed = queue.after(() => Promise.reject(new Error("the page went away")));
    queue.push("key");
    await expect(failed).rejects.toThrow("the page went away");
    await settle();
    expect(batches).toEqual([["key"]]);
  });
});

describe("a pane's line of input", () => {
  it("puts a task behind the registered pane's input, and runs it at once for a pane not shown", async () => {
    const log: string[] = [];
    let answer!: () => void;
    const queue = new InputQueue((events) => {
      log.push(`batch ${events.join(",")}`);
      return new Promise<void>((resolve) => (answer = resolve));
    });
    const unregister = registerPaneInput("browser-1", queue);
    queue.push("click");
    const behind = afterPaneInput("browser-1", async () => void log.push("text into browser-1"));
    const alone = afterPaneInput("browser-2", async () => void log.push("text into browser-2"));
    await alone;
    await settle();
    expect(log).toEqual(["text into browser-2", "batch click"]);
    answer();
    await behind;
    expect(log).toEqual(["text into browser-2", "batch click", "text into browser-1"]);
    unregister();
    await afterPaneInput("browser-1", async () => void log.push("after the pane closed"));
    expect(log.at(-1)).toBe("after the pane closed");
  });
});
