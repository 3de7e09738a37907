// @vitest-environment node
import { describe, expect, it } from "vitest";
import { OrderedWrites } from "../../src/terminal/orderedWrites";

describe("OrderedWrites", () => {
  it("sends one write at a time, in order, joining what was typed while one was in flight", async () => {
    const sent: string[] = [];
    const pending: (() => void)[] = [];
    const writes = new OrderedWrites((data) => {
      sent.push(data);
      return new Promise<void>((resolve) => pending.push(resolve));
    });
    for (const key of "stty size") writes.push(key);
    expect(sent).toEqual(["s"]);
    pending.shift()!();
    await Promise.resolve();
    await Promise.resolve();
    expect(sent).toEqual(["s", "tty size"]);
    writes.push("\r");
    pending.shift()!();
    await new Promise((r) => setTimeout(r, 0));
    expect(sent).toEqual(["s", "tty size", "\r"]);
    pending.shift()!();
    await new Promise((r) => setTimeout(r, 0));
    expect(writes.idle).toBe(true);
  });

  it("goes on after a failed write", async () => {
    const sent: string[] = [];
    const writes = new OrderedWrites(async (data) => {
      sent.push(data);
      if (data === "a") throw new Error("gone");
    });
    writes.push("a");
    writes.push("b");
    await new Promise((r) => setTimeout(r, 0));
    expect(sent).toEqual(["a", "b"]);
  });
});
