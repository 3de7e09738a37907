import { describe, expect, it } from "vitest";
import { LatestValue } from "../../src/ipc/latestValue";

describe("a value held by the native side", () => {
  it("sends at once, then only the newest of the values set while a send is in flight, after it; a failed send does not stop the next", async () => {
    const sent: string[] = [];
    const answers: (() => void)[] = [];
    const value = new LatestValue<string>((v) => {
      sent.push(v);
      return new Promise<void>((resolve, reject) => answers.push(v === "b" ? () => reject(new Error("refused")) : resolve));
    });
    value.set("a");
    expect(sent).toEqual(["a"]);
    value.set("x");
    value.set("y");
    value.set("b");
    expect(sent).toEqual(["a"]);
    answers.shift()!();
    await new Promise((r) => setTimeout(r, 0));
    expect(sent).toEqual(["a", "b"]);
    value.set("c");
    answers.shift()!();
    await new Promise((r) => setTimeout(r, 0));
    expect(sent).toEqual(["a", "b", "c"]);
    answers.shift()!();
    await new Promise((r) => setTimeout(r, 0));
    // Idle again: the next value goes at once.
    value.set("d");
    expect(sent).toEqual(["a", "b", "c", "d"]);
  });
});
