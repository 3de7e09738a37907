// @vitest-environment node
import { describe, expect, it } from "vitest";
import { EmulatorFeed } from "../../src/terminal/emulatorFeed";

describe("EmulatorFeed", () => {
  it("holds output beyond the high-water mark and sends it in order as the emulator catches up", () => {
    const written: string[] = [];
    const callbacks: (() => void)[] = [];
    const feed = new EmulatorFeed((data, done) => {
      written.push(data);
      callbacks.push(done);
    }, 10);
    const replayDone: string[] = [];
    feed.push("aaaaaa");
    feed.push("bbbbbb");
    feed.push("cc", () => replayDone.push("c"));
    feed.push("dd");
    expect(written).toEqual(["aaaaaa", "bbbbbb"]);
    expect(feed.backlog).toBe(16);
    callbacks.shift()!();
    expect(written).toEqual(["aaaaaa", "bbbbbb", "cc", "dd"]);
    while (callbacks.length) callbacks.shift()!();
    expect(replayDone).toEqual(["c"]);
    expect(feed.backlog).toBe(0);
    feed.push("e");
    expect(written.at(-1)).toBe("e");
  });
});
